// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The codes of the languages that the program offers, in a fixed order.
#include <QString>

#include <memory>

class ILanguageListStatic {
 public:
  virtual ~ILanguageListStatic() = default;
  virtual int GetCount() const = 0;
  // The code at 0 to GetCount() - 1; another index raises EListError.
  virtual QString GetCode(int index) const = 0;
  // Case-insensitive. Found: index := its position, true. Not found: index untouched, false.
  virtual bool FindCode(const QString& code, int& index) const = 0;
};
using ILanguageListStaticPtr = std::shared_ptr<ILanguageListStatic>;
