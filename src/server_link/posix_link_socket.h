// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The link's TCP client socket over POSIX sockets. Blocking in behaviour, but built on a
// non-blocking descriptor and poll, so a connect can be cancelled and a write can time out.
#include <atomic>

#include "link_socket_interface.h"

class TPosixLinkSocket final : public ILinkSocket {
 public:
  // A connect that neither succeeds nor fails within this time counts as failed.
  static constexpr int kConnectTimeoutMs = 5000;

  TPosixLinkSocket() = default;
  TPosixLinkSocket(const TPosixLinkSocket&) = delete;
  TPosixLinkSocket& operator=(const TPosixLinkSocket&) = delete;
  ~TPosixLinkSocket() override;

  bool Open(const std::string& address, std::uint16_t port,
            const std::atomic<bool>& cancel) override;
  void Close() override;
  bool Active() const override;
  bool Connected() const override;
  int Write(const std::uint8_t* data, int size, int timeoutMs) override;
  bool WaitForData(int timeoutMs) override;
  int Read(std::uint8_t* buffer, int maximum) override;

 private:
  int FFd = -1;
};
