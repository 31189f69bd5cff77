// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the pages ask of the server link. The window hands them the real link; tests hand them
// a recorder.
#include <chrono>
#include <cstdint>
#include <string>

// The clock of TLinkSession's times: steady, in milliseconds.
inline std::int64_t LinkSessionClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The link as the settings page judges its sent changes by: after a server's OK or a new
// connection the window asks for the server's settings again, behind everything sent before.
struct TLinkSession {
  bool Connected = false;
  std::uint64_t Connects = 0;  // successful connects so far
  std::uint64_t Oks = 0;       // OK events taken in so far
  std::int64_t LastOkMs = 0;   // when the last of them was taken in, on LinkSessionClockMs
};

class ILinkCommands {
 public:
  virtual ~ILinkCommands() = default;
  virtual void SetTextOption(const std::string& name, const std::string& value) = 0;
  virtual void SetCheckOption(const std::string& name, bool flag) = 0;
  virtual void RequestOptions() = 0;
  virtual void ClearOptionsReceived() = 0;
  virtual void StartMonitor() = 0;
  virtual void StopMonitor() = 0;
  virtual TLinkSession Session() const = 0;
};
