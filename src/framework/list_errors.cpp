// SPDX-License-Identifier: GPL-3.0-or-later
#include "list_errors.h"

#include <string>

// Throws the list errors with fixed texts; index 5 gives "List index out of bounds (5)".
void RaiseDuplicateStringError() {
  throw EStringListError("String list does not allow duplicates");
}

void RaiseListIndexError(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}
