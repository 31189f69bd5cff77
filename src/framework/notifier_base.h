// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A thread-safe list of listeners. Listeners run outside the lock, on the notifying thread, so
// they may subscribe or unsubscribe from inside a notification.
#include <vector>

#include "notifier_interface.h"
#include "synchronizer.h"

class TNotifierBase : public INotifierInternal {
 public:
  TNotifierBase();
  TNotifierBase(const TNotifierBase&) = delete;
  TNotifierBase& operator=(const TNotifierBase&) = delete;

  // A null listener is ignored.
  void Add(const IListenerPtr& listener) override;
  // The last entry moves into the removed one's place; a stranger changes nothing.
  void Remove(const IListenerPtr& listener) override;
  // Calls the listeners subscribed when it starts, in list order; the first failure ends it.
  void Notify(const TNotificationMessage& message) override;

 private:
  std::vector<IListenerPtr> FListeners;
  IReadWriteSyncPtr FSync;
};
