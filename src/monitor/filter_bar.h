// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bar above the monitor grid: the filter box and the quick toggles by state and by source.
#include <QWidget>

#include "url_filter.h"

class QLineEdit;
class QTimer;
class QToolButton;

class TFilterBar : public QWidget {
  Q_OBJECT
 public:
  // Typing reports the filter once the keys pause this long: each report makes the list look at
  // every row it holds.
  static constexpr int kTypingPauseMs = 150;

  explicit TFilterBar(QWidget* parent = nullptr);

  // The filter as the box and the toggles make it.
  TUrlFilter Filter() const;
  TFilterToggles Toggles() const;
  // Puts stored text and toggles back; reports the change once.
  void SetFilter(const QString& text, TFilterToggles toggles);
  // Typed text not reported yet is reported now.
  void ReportTyping();

  QLineEdit* edtFilter = nullptr;
  QToolButton* tbShowRunning = nullptr;
  QToolButton* tbShowReady = nullptr;
  QToolButton* tbShowError = nullptr;
  QToolButton* tbFromNet = nullptr;
  QToolButton* tbFromCache = nullptr;
  QToolButton* tbFromBoth = nullptr;

 signals:
  void filterChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolButton* MakeToggle(const char* name, const QString& caption, const char* icon);
  void TextEdited();
  bool FFilling = false;
  QTimer* FTyping = nullptr;
  QString FToolTip;  // the box's own, in the language in use
};
