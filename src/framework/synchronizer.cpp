// SPDX-License-Identifier: GPL-3.0-or-later
#include "synchronizer.h"

#include <mutex>

#include "native_locks.h"

namespace {

// Resolves lock routines by name into two tables and builds read-write locks on them. A
// TSynchronizerFactory fills both tables once, in its constructor. MakeReadWriteLock asks the
// factory for a table and passes it to a TSynchronizerSRW or TSynchronizerRes, which makes its
// calls through that table on its own FLock. The process-wide factory in processFactory is shared
// between threads and is touched only under factoryMutex.
constexpr std::size_t kMaxOwnerClassName = 255;

// Both tables fill Delete last, so a table is complete when every entry its kind uses is set.
bool IsComplete(const TSyncFunctions& f, bool needsDelete) {
  return f.Initialize && f.AcquireExclusive && f.ReleaseExclusive && f.AcquireShared &&
         f.ReleaseShared && (!needsDelete || f.Delete);
}

TSyncFunctions ResourceTable(const TSyncRoutineResolver& resolve) {
  TSyncFunctions table;
  // Calling an empty std::function would throw, so an empty resolver yields an empty table
  // instead.
  if (!resolve) return table;
  table.Initialize = resolve("RtlInitializeResource");
  table.AcquireExclusive = resolve("RtlAcquireResourceExclusive");
  table.ReleaseExclusive = resolve("RtlReleaseResource");
  table.AcquireShared = resolve("RtlAcquireResourceShared");
  table.ReleaseShared = resolve("RtlReleaseResource");
  table.Delete = resolve("RtlDeleteResource");
  // One missing routine empties the whole table, which lets the getters judge a kind by its
  // Initialize entry alone.
  if (!IsComplete(table, true)) table = {};
  return table;
}

TSyncFunctions SlimLockTable(const TSyncRoutineResolver& resolve) {
  TSyncFunctions table;
  if (!resolve) return table;
  table.Initialize = resolve("RtlInitializeSRWLock");
  // Without the initialiser the kind is unusable, so the other names are not looked up.
  if (!table.Initialize) return table;
  table.AcquireExclusive = resolve("RtlAcquireSRWLockExclusive");
  table.ReleaseExclusive = resolve("RtlReleaseSRWLockExclusive");
  table.AcquireShared = resolve("RtlAcquireSRWLockShared");
  table.ReleaseShared = resolve("RtlReleaseSRWLockShared");
  if (!IsComplete(table, false)) table = {};
  return table;
}

// For entries that take only the lock. The Acquire entries of the resource table have another
// signature and must go through CallWaiting.
void Call(TSyncRoutine routine, TSyncLockStorage& lock) {
  reinterpret_cast<TSyncLockProc>(routine)(&lock);
}

// Passes true for wait, so the call blocks until the lock is granted.
bool CallWaiting(TSyncRoutine routine, TSyncLockStorage& lock) {
  return reinterpret_cast<TSyncResourceAcquireProc>(routine)(&lock, true);
}

std::mutex factoryMutex;
ISynchronizerFactoryPtr processFactory;

}  // namespace

TSynchronizerFactory::TSynchronizerFactory() : TSynchronizerFactory(&NativeLockRoutine) {}

TSynchronizerFactory::TSynchronizerFactory(const TSyncRoutineResolver& resolver)
    : FResourceFunctions(std::make_shared<const TSyncFunctions>(ResourceTable(resolver))),
      FSlimLockFunctions(std::make_shared<const TSyncFunctions>(SlimLockTable(resolver))) {}

TSyncFunctionsPtr TSynchronizerFactory::GetResourceFunctions() const {
  return FResourceFunctions->Initialize ? FResourceFunctions : nullptr;
}

TSyncFunctionsPtr TSynchronizerFactory::GetSlimLockFunctions() const {
  return FSlimLockFunctions->Initialize ? FSlimLockFunctions : nullptr;
}

// substr clamps the length: a 300-character name keeps its first 255, a shorter one stays whole.
// The text is copied, so the caller's view may end afterwards.
TSynchronizerAbstract::TSynchronizerAbstract(std::string_view ownerClassName)
    : FOwnerClassName(ownerClassName.substr(0, kMaxOwnerClassName)) {}

TSynchronizerRes::TSynchronizerRes(std::string_view ownerClassName, TSyncFunctionsPtr functions)
    : TSynchronizerAbstract(ownerClassName), FFunctions(std::move(functions)) {
  // Checked here as well because a caller can pass a table that no factory filled. A throw at this
  // point means the destructor does not run, so Delete never sees storage that was not
  // initialised.
  if (!FFunctions || !IsComplete(*FFunctions, true))
    throw ESynchronizerNotAvailable("TSynchronizerRes");
  Call(FFunctions->Initialize, FLock);
}

TSynchronizerRes::~TSynchronizerRes() { Call(FFunctions->Delete, FLock); }

void TSynchronizerRes::BeginRead() { CallWaiting(FFunctions->AcquireShared, FLock); }
void TSynchronizerRes::EndRead() { Call(FFunctions->ReleaseShared, FLock); }
bool TSynchronizerRes::BeginWrite() { return CallWaiting(FFunctions->AcquireExclusive, FLock); }
void TSynchronizerRes::EndWrite() { Call(FFunctions->ReleaseExclusive, FLock); }

TSynchronizerSRW::TSynchronizerSRW(std::string_view ownerClassName, TSyncFunctionsPtr functions)
    : TSynchronizerAbstract(ownerClassName), FFunctions(std::move(functions)) {
  // Delete is not required here, as the slim table leaves it empty.
  if (!FFunctions || !IsComplete(*FFunctions, false))
    throw ESynchronizerNotAvailable("TSynchronizerSRW");
  Call(FFunctions->Initialize, FLock);
}

void TSynchronizerSRW::BeginRead() { Call(FFunctions->AcquireShared, FLock); }
void TSynchronizerSRW::EndRead() { Call(FFunctions->ReleaseShared, FLock); }
bool TSynchronizerSRW::BeginWrite() {
  // The slim routine returns nothing and comes back only once the lock is held, hence the constant
  // true.
  Call(FFunctions->AcquireExclusive, FLock);
  return true;
}
void TSynchronizerSRW::EndWrite() { Call(FFunctions->ReleaseExclusive, FLock); }

void InitSynchronizerFactory(const TSyncRoutineResolver& resolver) {
  // Built before the mutex is taken, so a resolver that itself asks for the process factory does
  // not deadlock.
  auto created = std::make_shared<TSynchronizerFactory>(resolver);
  std::lock_guard guard(factoryMutex);
  processFactory = std::move(created);
}

void InitSynchronizerFactory() { InitSynchronizerFactory(&NativeLockRoutine); }

void ReleaseSynchronizerFactory() {
  // Declared before the guard and so destroyed after it: if this was the last reference, the
  // factory dies with the mutex already released.
  ISynchronizerFactoryPtr released;
  std::lock_guard guard(factoryMutex);
  released.swap(processFactory);
}

ISynchronizerFactoryPtr GetSynchronizerFactory() {
  std::lock_guard guard(factoryMutex);
  // Test and creation happen under one lock, so threads that arrive together get the same factory.
  // After a release, the next call creates a new one.
  if (!processFactory) processFactory = std::make_shared<TSynchronizerFactory>();
  return processFactory;
}

IReadWriteSyncPtr MakeReadWriteLock(std::string_view ownerClassName) {
  // The temporary pointer keeps the factory alive until the call returns, even if another thread
  // releases it meanwhile.
  return MakeReadWriteLock(*GetSynchronizerFactory(), ownerClassName);
}

IReadWriteSyncPtr MakeReadWriteLock(const ISynchronizerFactory& factory,
                                    std::string_view ownerClassName) {
  if (auto slim = factory.GetSlimLockFunctions())
    return std::make_shared<TSynchronizerSRW>(ownerClassName, std::move(slim));
  if (auto resource = factory.GetResourceFunctions())
    return std::make_shared<TSynchronizerRes>(ownerClassName, std::move(resource));
  // This kind needs no routine table and does not record the owner's name.
  return std::make_shared<TMultiReadExclusiveWriteSynchronizer>();
}
