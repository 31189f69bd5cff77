// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Listeners: told by a notifier when its owner announces something.
#include <memory>

// An optional reference to any object, handed unchanged to every listener of one notification.
using TNotificationMessage = std::shared_ptr<void>;

class IListener {
 public:
  virtual ~IListener() = default;
  // May throw: the failure ends the notification and goes on to whoever notified.
  virtual void Notification(const TNotificationMessage& message) = 0;
};
using IListenerPtr = std::shared_ptr<IListener>;
