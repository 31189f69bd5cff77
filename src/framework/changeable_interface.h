// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An object that announces every change of its state: before, during and after the change.
#include "notifier_interface.h"

class IChangeable {
 public:
  virtual ~IChangeable() = default;
  virtual INotifierPtr GetBeforeChangeNotifier() const = 0;
  virtual INotifierPtr GetChangeNotifier() const = 0;
  virtual INotifierPtr GetAfterChangeNotifier() const = 0;
};
using IChangeablePtr = std::shared_ptr<IChangeable>;
