// SPDX-License-Identifier: GPL-3.0-or-later
#include "changeable_base.h"

#include "notifier_base.h"

// Creates three separate notifiers and fires them in turn, each with a null message, so listeners
// learn that something changed but not what. DoChangeNotify goes through the virtual Do methods,
// so a subclass can override a single step.
TChangeableBase::TChangeableBase()
    : FBeforeChangeNotifier(std::make_shared<TNotifierBase>()),
      FChangeNotifier(std::make_shared<TNotifierBase>()),
      FAfterChangeNotifier(std::make_shared<TNotifierBase>()) {}

INotifierPtr TChangeableBase::GetBeforeChangeNotifier() const { return FBeforeChangeNotifier; }
INotifierPtr TChangeableBase::GetChangeNotifier() const { return FChangeNotifier; }
INotifierPtr TChangeableBase::GetAfterChangeNotifier() const { return FAfterChangeNotifier; }

void TChangeableBase::DoBeforeChangeNotify() { FBeforeChangeNotifier->Notify(nullptr); }
void TChangeableBase::DoInChangeNotify() { FChangeNotifier->Notify(nullptr); }
void TChangeableBase::DoAfterChangeNotify() { FAfterChangeNotifier->Notify(nullptr); }

void TChangeableBase::DoChangeNotify() {
  DoBeforeChangeNotify();
  try {
    DoInChangeNotify();
  } catch (...) {
    // If this call throws too, its exception replaces the one being handled and the rethrow is not
    // reached.
    DoAfterChangeNotify();
    throw;
  }
  DoAfterChangeNotify();
}
