// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>

#include "utils.h"
#include "utils_translate.h"

namespace {

// Keeps two replaceable hooks, one that shows messages and one that translates them, each with a
// plain fallback while unset. The message hook is a function-local static, so it is constructed
// before its first use, even during static initialization.
TMessageBoxFunc& MessageBoxFunc() {
  static TMessageBoxFunc func;
  return func;
}

TTranslateFunc translator = nullptr;

}  // namespace

void SetMessageBoxFunc(TMessageBoxFunc func) { MessageBoxFunc() = std::move(func); }

void ShowMessageBox(const QString& text, const QString& title, TMessageKind kind) {
  if (const auto& func = MessageBoxFunc()) {
    func(text, title, kind);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}

void SetUtilsTranslator(TTranslateFunc func) { translator = func; }

QString utils_internal::Translate(const char* english) {
  return translator ? translator(english) : QString::fromUtf8(english);
}
