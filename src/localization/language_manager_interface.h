// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which interface languages the program offers and which one is in use.
#include <QString>

#include <memory>

#include "framework/changeable_interface.h"
#include "language_list_static_interface.h"

// Announces every change of the language in use through its IChangeable notifiers.
class ILanguageManager : public virtual IChangeable {
 public:
  // The offered code of the language in use; the first one when that is not offered.
  virtual QString GetCurrentCode() const = 0;
  // Selects an offered code (any case); a code that is not offered changes nothing.
  virtual void SetCurrentCode(const QString& code) = 0;
  // The position of the language in use in the list; 0 when it is not offered.
  virtual int GetCurrentIndex() const = 0;
  // Selects the language at index; below 0 selects English.
  virtual void SetCurrentIndex(int index) = 0;
  virtual ILanguageListStaticPtr GetLanguageList() const = 0;
  // The English name of the language at 0 to count - 1; another index raises EListError.
  virtual QString GetLanguageName(int index) const = 0;
};
using ILanguageManagerPtr = std::shared_ptr<ILanguageManager>;
