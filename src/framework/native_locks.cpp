// SPDX-License-Identifier: GPL-3.0-or-later
#include "native_locks.h"

#include <sched.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace {

// Implements two kinds of lock on pthread_rwlock_t and finds their routines by name.
// NativeLockRoutine searches kRoutines and returns a pointer whose real signature has been cast
// away, so the caller must cast it back to that signature before the call. Both kinds share
// LockShared, LockExclusive and Unlock, and differ in how they are set up and in the wait flag of
// the resource routines.
static_assert(sizeof(TSyncLockStorage) >= sizeof(pthread_rwlock_t));
// The initialisers build a pthread_rwlock_t in place inside this storage, so too little room or
// alignment must stop the build.
static_assert(alignof(TSyncLockStorage) >= alignof(pthread_rwlock_t));

pthread_rwlock_t* AsRwLock(void* lock) { return static_cast<pthread_rwlock_t*>(lock); }

// The pthread calls return their error code instead of setting errno, so rc itself goes into the
// exception.
void Check(int rc, const char* what) {
  if (rc != 0) throw std::system_error(rc, std::generic_category(), what);
}

// Acquiring never fails: a reader turned away for the reader-count limit tries again.
void LockShared(void* lock) {
  int rc;
  while ((rc = pthread_rwlock_rdlock(AsRwLock(lock))) == EAGAIN) sched_yield();
  // Codes other than EAGAIN leave the loop and are thrown here, such as EDEADLK when the thread
  // already holds the lock for writing.
  Check(rc, "pthread_rwlock_rdlock");
}

void LockExclusive(void* lock) {
  Check(pthread_rwlock_wrlock(AsRwLock(lock)), "pthread_rwlock_wrlock");
}

// Releasing runs in destructors and fails only on misuse, so it reports nothing.
void Unlock(void* lock) { pthread_rwlock_unlock(AsRwLock(lock)); }

// Slim lock: statically initialised, so it holds no resources and needs no deletion.
void InitializeSRWLock(void* lock) { ::new (lock) pthread_rwlock_t PTHREAD_RWLOCK_INITIALIZER; }

void InitializeResource(void* lock) {
  Check(pthread_rwlock_init(::new (lock) pthread_rwlock_t, nullptr), "pthread_rwlock_init");
}

bool AcquireResourceExclusive(void* lock, bool wait) {
  if (wait) {
    LockExclusive(lock);
    return true;
  }
  // Without waiting, every non-zero code counts as not acquired: a busy lock gives false, not an
  // exception.
  return pthread_rwlock_trywrlock(AsRwLock(lock)) == 0;
}

bool AcquireResourceShared(void* lock, bool wait) {
  if (wait) {
    LockShared(lock);
    return true;
  }
  return pthread_rwlock_tryrdlock(AsRwLock(lock)) == 0;
}

void DeleteResource(void* lock) { pthread_rwlock_destroy(AsRwLock(lock)); }

// A function pointer may be stored as another function pointer type, but calling it is defined
// only after casting it back to its own type.
template <typename F>
TSyncRoutine Routine(F* f) {
  return reinterpret_cast<TSyncRoutine>(f);
}

struct TNamedRoutine {
  const char* Name;
  TSyncRoutine Routine;
};

// Unlock serves three entries because pthread_rwlock_unlock releases shared and exclusive holds
// alike.
const TNamedRoutine kRoutines[] = {
    {"RtlInitializeResource", Routine(&InitializeResource)},
    {"RtlAcquireResourceExclusive", Routine(&AcquireResourceExclusive)},
    {"RtlAcquireResourceShared", Routine(&AcquireResourceShared)},
    {"RtlReleaseResource", Routine(&Unlock)},
    {"RtlDeleteResource", Routine(&DeleteResource)},
    {"RtlInitializeSRWLock", Routine(&InitializeSRWLock)},
    {"RtlAcquireSRWLockExclusive", Routine(&LockExclusive)},
    {"RtlReleaseSRWLockExclusive", Routine(&Unlock)},
    {"RtlAcquireSRWLockShared", Routine(&LockShared)},
    {"RtlReleaseSRWLockShared", Routine(&Unlock)},
};

}  // namespace

TSyncRoutine NativeLockRoutine(const char* name) {
  if (name == nullptr) return nullptr;
  // The match is exact and case-sensitive.
  for (const auto& entry : kRoutines)
    if (std::strcmp(entry.Name, name) == 0) return entry.Routine;
  return nullptr;
}
