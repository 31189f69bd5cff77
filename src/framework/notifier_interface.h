// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Notifiers: subscribers see only INotifier; the owner keeps the INotifierInternal side.
#include <memory>

#include "listener_interface.h"

class INotifier {
 public:
  virtual ~INotifier() = default;
  virtual void Add(const IListenerPtr& listener) = 0;     // added twice: called twice
  virtual void Remove(const IListenerPtr& listener) = 0;  // by identity, first entry only
};
using INotifierPtr = std::shared_ptr<INotifier>;

class INotifierInternal : public INotifier {
 public:
  virtual void Notify(const TNotificationMessage& message) = 0;
};
using INotifierInternalPtr = std::shared_ptr<INotifierInternal>;
