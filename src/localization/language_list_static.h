// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fixed list of language codes with a case-insensitive index.
#include <QStringList>

#include <utility>
#include <vector>

#include "language_list_static_interface.h"

class TLanguageListStatic : public ILanguageListStatic {
 public:
  // Keeps the order given; a code given twice (in any case) raises EStringListError.
  explicit TLanguageListStatic(const QStringList& codes);

  int GetCount() const override;
  QString GetCode(int index) const override;
  bool FindCode(const QString& code, int& index) const override;

 private:
  QStringList FCodes;
  std::vector<std::pair<QString, int>> FSorted;  // code, position in FCodes
};
