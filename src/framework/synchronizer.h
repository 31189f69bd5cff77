// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Read-write locks for the framework's objects. One process-wide factory hands out the system's
// slim reader/writer lock when the native library has its routines, else the system's resource
// lock, else the toolkit's own multi-reader lock.
#include <pthread.h>

#include <functional>
#include <memory>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <string_view>

// Shared for readers, exclusive for writers. Every Begin is ended by its End on the same thread;
// no thread takes a lock twice.
class IReadWriteSync {
 public:
  virtual ~IReadWriteSync() = default;
  virtual void BeginRead() = 0;
  virtual void EndRead() = 0;
  virtual bool BeginWrite() = 0;  // true: granted (the waiting kinds always grant)
  virtual void EndWrite() = 0;
};
using IReadWriteSyncPtr = std::shared_ptr<IReadWriteSync>;

// A native routine as found by name. Its real type depends on the entry it fills:
// TSyncLockProc, or TSyncResourceAcquireProc for the resource lock's two Acquire entries.
using TSyncRoutine = void (*)();
using TSyncLockProc = void (*)(void* lock);
using TSyncResourceAcquireProc = bool (*)(void* lock, bool wait);

// Looks a routine of the native library up by name: null when the library lacks it. An empty
// resolver stands for a library that cannot be reached at all.
using TSyncRoutineResolver = std::function<TSyncRoutine(const char* name)>;

// The routines of one lock kind; every routine takes the address of the lock's storage.
// A table filled by the factory is either complete or all empty.
struct TSyncFunctions {
  TSyncRoutine Initialize = nullptr;
  TSyncRoutine AcquireExclusive = nullptr;
  TSyncRoutine ReleaseExclusive = nullptr;
  TSyncRoutine AcquireShared = nullptr;
  TSyncRoutine ReleaseShared = nullptr;
  TSyncRoutine Delete = nullptr;  // resource lock only; a slim lock needs no deletion
};
// Shared, so that a lock keeps its table alive even past the factory that filled it.
using TSyncFunctionsPtr = std::shared_ptr<const TSyncFunctions>;

// Room for one native lock of either kind, as the native routines lay it out.
struct TSyncLockStorage {
  alignas(pthread_rwlock_t) unsigned char Bytes[sizeof(pthread_rwlock_t)];
};

class ISynchronizerFactory {
 public:
  virtual ~ISynchronizerFactory() = default;
  // The table, or null when its Initialize entry is empty.
  virtual TSyncFunctionsPtr GetResourceFunctions() const = 0;
  virtual TSyncFunctionsPtr GetSlimLockFunctions() const = 0;
};
using ISynchronizerFactoryPtr = std::shared_ptr<ISynchronizerFactory>;

class TSynchronizerFactory : public ISynchronizerFactory {
 public:
  TSynchronizerFactory();  // the program's native lock routines (NativeLockRoutine)
  explicit TSynchronizerFactory(const TSyncRoutineResolver& resolver);

  TSyncFunctionsPtr GetResourceFunctions() const override;
  TSyncFunctionsPtr GetSlimLockFunctions() const override;

 private:
  TSyncFunctionsPtr FResourceFunctions;  // never null; all empty when not available
  TSyncFunctionsPtr FSlimLockFunctions;
};

// Raised when a system lock is built without its routines; the message is the lock class's name.
class ESynchronizerNotAvailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TSynchronizerAbstract : public IReadWriteSync {
 public:
  TSynchronizerAbstract(const TSynchronizerAbstract&) = delete;
  TSynchronizerAbstract& operator=(const TSynchronizerAbstract&) = delete;

  const std::string& GetOwnerClassName() const { return FOwnerClassName; }

 protected:
  explicit TSynchronizerAbstract(std::string_view ownerClassName);  // keeps 255 characters at most

 private:
  std::string FOwnerClassName;
};

// The system's resource lock. Throws ESynchronizerNotAvailable("TSynchronizerRes") when the table
// is null or incomplete.
class TSynchronizerRes final : public TSynchronizerAbstract {
 public:
  TSynchronizerRes(std::string_view ownerClassName, TSyncFunctionsPtr functions);
  ~TSynchronizerRes() override;

  void BeginRead() override;
  void EndRead() override;
  bool BeginWrite() override;
  void EndWrite() override;

 private:
  TSyncFunctionsPtr FFunctions;
  TSyncLockStorage FLock;
};

// The system's slim reader/writer lock. Throws ESynchronizerNotAvailable("TSynchronizerSRW") when
// the table is null or incomplete.
class TSynchronizerSRW final : public TSynchronizerAbstract {
 public:
  TSynchronizerSRW(std::string_view ownerClassName, TSyncFunctionsPtr functions);

  void BeginRead() override;
  void EndRead() override;
  bool BeginWrite() override;
  void EndWrite() override;

 private:
  TSyncFunctionsPtr FFunctions;
  TSyncLockStorage FLock;
};

// The toolkit's multi-reader lock, for systems without either native kind.
class TMultiReadExclusiveWriteSynchronizer final : public IReadWriteSync {
 public:
  void BeginRead() override { FLock.lock_shared(); }
  void EndRead() override { FLock.unlock_shared(); }
  bool BeginWrite() override {
    FLock.lock();
    return true;
  }
  void EndWrite() override { FLock.unlock(); }

 private:
  std::shared_mutex FLock;
};

// The process-wide factory. main() creates it before, and releases it after, everything that
// makes locks. MakeReadWriteLock called with no factory in place creates the default one
// (native routines) on the spot, so code that runs outside main(), such as tests, needs no set-up.
// Locks keep their routine table alive, so releasing the factory early never strands a lock.
void InitSynchronizerFactory(const TSyncRoutineResolver& resolver);
void InitSynchronizerFactory();  // the native routines
void ReleaseSynchronizerFactory();
ISynchronizerFactoryPtr GetSynchronizerFactory();  // creates the default when none is in place

// A new lock of the first kind the factory supports: slim, resource, toolkit.
IReadWriteSyncPtr MakeReadWriteLock(std::string_view ownerClassName);
IReadWriteSyncPtr MakeReadWriteLock(const ISynchronizerFactory& factory,
                                    std::string_view ownerClassName);

// Holds a lock shared or exclusive for one scope.
class TReadLockGuard {
 public:
  explicit TReadLockGuard(IReadWriteSync& lock) : FLock(lock) { FLock.BeginRead(); }
  ~TReadLockGuard() { FLock.EndRead(); }
  TReadLockGuard(const TReadLockGuard&) = delete;
  TReadLockGuard& operator=(const TReadLockGuard&) = delete;

 private:
  IReadWriteSync& FLock;
};

class TWriteLockGuard {
 public:
  explicit TWriteLockGuard(IReadWriteSync& lock) : FLock(lock) { FLock.BeginWrite(); }
  ~TWriteLockGuard() { FLock.EndWrite(); }
  TWriteLockGuard(const TWriteLockGuard&) = delete;
  TWriteLockGuard& operator=(const TWriteLockGuard&) = delete;

 private:
  IReadWriteSync& FLock;
};
