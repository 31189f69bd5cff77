// SPDX-License-Identifier: GPL-3.0-or-later
#include "system_link_clock.h"

#include <chrono>
#include <ctime>

namespace {
// Gives the link local time as a day count, and sleeps that an interrupt ends early.
constexpr double kDaysFrom1899To1970 = 25569.0;
constexpr double kMsPerDay = 86400000.0;
}  // namespace

double LocalMsToDays(long long localMs) {
  // Half a day after the 1970 epoch, 43200000 ms, gives 25569.5.
  return kDaysFrom1899To1970 + static_cast<double>(localMs) / kMsPerDay;
}

double TSystemLinkClock::NowDays() const {
  using namespace std::chrono;
  const auto utcMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(utcMs / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return LocalMsToDays(utcMs + static_cast<long long>(local.tm_gmtoff) * 1000);
}

void TSystemLinkClock::SleepMs(int ms) {
  std::unique_lock lock(FMutex);
  // The flag is never reset, so after an interrupt each later sleep returns at once, even one
  // begun after the notification.
  FWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FInterrupted; });
}

void TSystemLinkClock::Interrupt() {
  {
    std::lock_guard lock(FMutex);
    FInterrupted = true;
  }
  FWake.notify_all();
}
