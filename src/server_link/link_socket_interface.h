// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The link's view of its socket and clock, so tests can drive the link without a network and
// without waiting.
#include <atomic>
#include <cstdint>
#include <string>

// Called from the link thread only.
class ILinkSocket {
 public:
  virtual ~ILinkSocket() = default;
  // Connects to a dotted IPv4 address; false when the connection fails. Gives up early when
  // cancel becomes true.
  virtual bool Open(const std::string& address, std::uint16_t port,
                    const std::atomic<bool>& cancel) = 0;
  virtual void Close() = 0;
  virtual bool Active() const = 0;     // from a successful Open until Close
  virtual bool Connected() const = 0;  // the underlying connection is established
  // Bytes written, possibly fewer than size; 0 when the time-out passes first; -1 when the
  // socket fails.
  virtual int Write(const std::uint8_t* data, int size, int timeoutMs) = 0;
  virtual bool WaitForData(int timeoutMs) = 0;
  // Bytes read; 0 when nothing came; -1 when the socket fails or the peer closed.
  virtual int Read(std::uint8_t* buffer, int maximum) = 0;
};

class ILinkClock {
 public:
  virtual ~ILinkClock() = default;
  virtual double NowDays() const = 0;  // local date and time, days as a double
  // Called from the link thread. Returns early, and at once from then on, after Interrupt().
  virtual void SleepMs(int ms) = 0;
  virtual void Interrupt() = 0;  // any thread
};
