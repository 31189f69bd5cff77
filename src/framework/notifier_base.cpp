// SPDX-License-Identifier: GPL-3.0-or-later
#include "notifier_base.h"

TNotifierBase::TNotifierBase() : FSync(MakeReadWriteLock("TNotifierBase")) {}

void TNotifierBase::Add(const IListenerPtr& listener) {
  if (!listener) return;
  TWriteLockGuard guard(*FSync);
  FListeners.push_back(listener);
}

void TNotifierBase::Remove(const IListenerPtr& listener) {
  // Dropped after the lock is released, in case this was the last reference and the
  // listener's destruction reaches back into this notifier.
  IListenerPtr removed;
  TWriteLockGuard guard(*FSync);
  for (auto it = FListeners.begin(); it != FListeners.end(); ++it) {
    if (it->get() != listener.get()) continue;
    removed = std::move(*it);
    if (it != FListeners.end() - 1) *it = std::move(FListeners.back());
    FListeners.pop_back();
    break;
  }
}

void TNotifierBase::Notify(const TNotificationMessage& message) {
  std::vector<IListenerPtr> listeners;
  {
    TReadLockGuard guard(*FSync);
    listeners = FListeners;
  }
  for (auto& listener : listeners) {
    listener->Notification(message);
    listener.reset();
  }
}
