// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Catches the checks' message boxes for the life of the object instead of showing them.
#include <QString>

#include <functional>
#include <utility>
#include <vector>

#include "qt_print.h"
#include "utils/utils.h"

struct TShownMessage {
  QString Text;
  QString Title;
  TMessageKind Kind = TMessageKind::Plain;
  friend bool operator==(const TShownMessage&, const TShownMessage&) = default;
};

class TMessageBoxCapture {
 public:
  // onShow runs while the "box" is up, as a modal dialog would run while the user reads it.
  explicit TMessageBoxCapture(std::function<void()> onShow = {}) : FOnShow(std::move(onShow)) {
    SetMessageBoxFunc([this](const QString& text, const QString& title, TMessageKind kind) {
      Shown.push_back({text, title, kind});
      if (FOnShow) FOnShow();
    });
  }
  ~TMessageBoxCapture() { SetMessageBoxFunc(nullptr); }
  TMessageBoxCapture(const TMessageBoxCapture&) = delete;
  TMessageBoxCapture& operator=(const TMessageBoxCapture&) = delete;

  std::vector<TShownMessage> Take() { return std::exchange(Shown, {}); }

  std::vector<TShownMessage> Shown;

 private:
  std::function<void()> FOnShow;
};

inline void PrintTo(const TShownMessage& m, std::ostream* os) {
  *os << "{" << m.Text.toStdString() << " | " << m.Title.toStdString()
      << (m.Kind == TMessageKind::Information ? " | information"
          : m.Kind == TMessageKind::Warning   ? " | warning"
                                              : "")
      << "}";
}
