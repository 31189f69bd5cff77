// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting in tests for something another thread or process does.
#include <functional>

// Generous: only what never gets there fails, however slow the machine.
inline constexpr int kWaitMs = 10000;

// Runs the calling thread's events until done() holds; false when it still does not after
// timeoutMs.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs);
