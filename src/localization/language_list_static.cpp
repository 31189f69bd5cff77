// SPDX-License-Identifier: GPL-3.0-or-later
#include "language_list_static.h"

#include <algorithm>

#include "framework/list_errors.h"

namespace {

bool LessNoCase(const std::pair<QString, int>& entry, const QString& code) {
  return QString::compare(entry.first, code, Qt::CaseInsensitive) < 0;
}

bool SameNoCase(const QString& a, const QString& b) {
  return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// FSorted is an index over FCodes, kept in case-insensitive order as it grows. The lower bound is
// the one place where an equal code could stand, so it serves both the duplicate check and the
// insertion. The codes en, RU, de end up as (de, 2), (en, 0), (RU, 1).
TLanguageListStatic::TLanguageListStatic(const QStringList& codes) : FCodes(codes) {
  FSorted.reserve(FCodes.size());
  for (int i = 0; i < FCodes.size(); ++i) {
    auto it = std::lower_bound(FSorted.begin(), FSorted.end(), FCodes[i], LessNoCase);
    if (it != FSorted.end() && SameNoCase(it->first, FCodes[i])) RaiseDuplicateStringError();
    FSorted.emplace(it, FCodes[i], i);
  }
}

int TLanguageListStatic::GetCount() const { return static_cast<int>(FCodes.size()); }

QString TLanguageListStatic::GetCode(int index) const {
  if (index < 0 || index >= FCodes.size()) RaiseListIndexError(index);
  return FCodes[index];
}

bool TLanguageListStatic::FindCode(const QString& code, int& index) const {
  auto it = std::lower_bound(FSorted.begin(), FSorted.end(), code, LessNoCase);
  // The lower bound may be a mere neighbour: fr among de, en, ru lands on ru.
  if (it == FSorted.end() || !SameNoCase(it->first, code)) return false;
  index = it->second;
  return true;
}
