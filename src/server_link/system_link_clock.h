// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The link's clock on the real system: the local calendar clock, and sleeps that Stop ends.
#include <condition_variable>
#include <mutex>

#include "link_socket_interface.h"

class TSystemLinkClock final : public ILinkClock {
 public:
  // Local date and time in days since 30 December 1899, to the millisecond.
  double NowDays() const override;
  void SleepMs(int ms) override;
  void Interrupt() override;

 private:
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FInterrupted = false;
};

// Days since 30 December 1899 for a local time given as milliseconds since 1970.
double LocalMsToDays(long long localMs);
