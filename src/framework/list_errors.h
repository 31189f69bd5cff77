// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The errors of the toolkit's string and pointer lists.
#include <stdexcept>

// "String list does not allow duplicates"
class EStringListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "List index out of bounds (%d)"
class EListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void RaiseDuplicateStringError();
[[noreturn]] void RaiseListIndexError(int index);
