// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Notices on the desktop through its notification service (org.freedesktop.Notifications) on the
// session bus. Nothing here waits for the bus on the caller's thread: the connection is made on a
// thread of its own when the first notice comes, every call is asynchronous with a short
// timeout, and a missing bus or service costs the notice and nothing else.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct TOutageNotice;

class TDesktopNotifier {
 public:
  // The desktop's id for a notice, or none when it was not shown; on the caller's thread.
  using TShown = std::function<void(std::uint64_t serial, std::optional<std::uint32_t> id)>;

  // The bus is the one DBUS_SESSION_BUS_ADDRESS names now (the system's default when unset).
  explicit TDesktopNotifier(TShown shown);
  ~TDesktopNotifier();
  TDesktopNotifier(const TDesktopNotifier&) = delete;
  TDesktopNotifier& operator=(const TDesktopNotifier&) = delete;

  void Notify(const TOutageNotice& notice);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
