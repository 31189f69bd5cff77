// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own stand-in for the system's native library: the slim and resource lock
// routines under their system names, kept in a TSyncLockStorage and built on pthread_rwlock_t.
#include "synchronizer.h"

// The routine of that name, or null when there is none.
TSyncRoutine NativeLockRoutine(const char* name);
