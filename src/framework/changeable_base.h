// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Owns the three notifiers of a changeable object. A subclass calls DoChangeNotify after it has
// changed its state. IChangeable is a virtual base, so an interface that extends IChangeable
// (declared with "public virtual IChangeable") can be implemented by a subclass of this one
// without restating the three getters.
#include "changeable_interface.h"

class TChangeableBase : public virtual IChangeable {
 public:
  TChangeableBase();
  TChangeableBase(const TChangeableBase&) = delete;
  TChangeableBase& operator=(const TChangeableBase&) = delete;

  INotifierPtr GetBeforeChangeNotifier() const override;
  INotifierPtr GetChangeNotifier() const override;
  INotifierPtr GetAfterChangeNotifier() const override;

 protected:
  virtual void DoBeforeChangeNotify();
  virtual void DoInChangeNotify();
  virtual void DoAfterChangeNotify();
  // Before, change, after. The after-change notifier runs even when the change notifier failed,
  // and the failure then goes on; a failure before the change ends the announcement at once.
  virtual void DoChangeNotify();

 private:
  INotifierInternalPtr FBeforeChangeNotifier;
  INotifierInternalPtr FChangeNotifier;
  INotifierInternalPtr FAfterChangeNotifier;
};
