// SPDX-License-Identifier: GPL-3.0-or-later
// Which lock kind the factory picks for which native routines, and what a lock guarantees.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/native_locks.h"
#include "framework/synchronizer.h"

namespace {

// The program's native routines with some of them missing.
TSyncRoutineResolver NativeWithout(std::vector<std::string> missing) {
  // The list is captured by value, since the resolver is used after this function has returned. A
  // listed name resolves to null, as if the system lacked that routine.
  return [missing](const char* name) -> TSyncRoutine {
    for (const auto& m : missing)
      if (m == name) return nullptr;
    return NativeLockRoutine(name);
  };
}

enum class TKind { Slim, Resource, Toolkit };

// Tells the kinds apart by the lock's dynamic class. The last check is an EXPECT because ASSERT
// cannot be used in a function that returns a value; a lock of an unknown class is reported as a
// failure and still comes back as Toolkit.
TKind KindOf(const IReadWriteSyncPtr& lock) {
  if (std::dynamic_pointer_cast<TSynchronizerSRW>(lock)) return TKind::Slim;
  if (std::dynamic_pointer_cast<TSynchronizerRes>(lock)) return TKind::Resource;
  EXPECT_TRUE(std::dynamic_pointer_cast<TMultiReadExclusiveWriteSynchronizer>(lock));
  return TKind::Toolkit;
}

struct TSelectionCase {
  const char* Name;
  std::vector<std::string> Missing;
  TKind Kind;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TSelectionCase.
void PrintTo(const TSelectionCase& c, std::ostream* os) { *os << c.Name; }

// Slim is preferred, then Resource, then Toolkit, and a single missing routine rules out its whole
// kind. Without RtlReleaseSRWLockShared, for example, the result is Resource although the other
// slim routines resolve. ReadersAndWriter picks entries 0, 1 and 3 by position, so keep their
// places when adding cases.
const TSelectionCase kSelectionCases[] = {
    {"AllRoutines", {}, TKind::Slim},
    {"NoSlimInitialize", {"RtlInitializeSRWLock"}, TKind::Resource},
    {"SlimLacksOneOfFour", {"RtlReleaseSRWLockShared"}, TKind::Resource},
    {"NoSlimAndNoResourceDelete", {"RtlInitializeSRWLock", "RtlDeleteResource"}, TKind::Toolkit},
    {"IncompleteSlimAndResource",
     {"RtlAcquireSRWLockExclusive", "RtlReleaseResource"},
     TKind::Toolkit},
    {"NoResourceButSlim", {"RtlInitializeResource"}, TKind::Slim},
};

class FactorySelection : public testing::TestWithParam<TSelectionCase> {};

TEST_P(FactorySelection, PicksFirstCompleteKind) {
  const auto& c = GetParam();
  InitSynchronizerFactory(NativeWithout(c.Missing));
  auto lock = MakeReadWriteLock("TOwner");
  // Released before the lock is used, so the lock has to work without the global factory, and the
  // next test does not inherit this resolver.
  ReleaseSynchronizerFactory();
  EXPECT_EQ(KindOf(lock), c.Kind);

  // A table is complete or not there at all.
  TSynchronizerFactory factory(NativeWithout(c.Missing));
  for (const auto& table : {factory.GetSlimLockFunctions(), factory.GetResourceFunctions()}) {
    if (!table) continue;
    EXPECT_TRUE(table->Initialize && table->AcquireExclusive && table->ReleaseExclusive &&
                table->AcquireShared && table->ReleaseShared);
  }
  // Only the resource kind has a Delete routine; Windows slim locks need no cleanup, so their
  // table leaves it null.
  if (auto resource = factory.GetResourceFunctions()) {
    EXPECT_TRUE(resource->Delete);
  }
  if (auto slim = factory.GetSlimLockFunctions()) {
    EXPECT_FALSE(slim->Delete);
  }

  // The lock works: exclusive, then shared.
  EXPECT_TRUE(lock->BeginWrite());
  lock->EndWrite();
  lock->BeginRead();
  lock->EndRead();
}

// The case name becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Routines, FactorySelection, testing::ValuesIn(kSelectionCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SynchronizerFactory, NoNativeLibraryGivesToolkitLock) {
  // An empty resolver stands for having no native library to ask, which leaves both tables null.
  TSynchronizerFactory factory{TSyncRoutineResolver{}};
  EXPECT_FALSE(factory.GetSlimLockFunctions());
  EXPECT_FALSE(factory.GetResourceFunctions());
  EXPECT_EQ(KindOf(MakeReadWriteLock(factory, "TOwner")), TKind::Toolkit);
}

TEST(SynchronizerFactory, DefaultMadeOnDemandUsesSlimLock) {
  // Drops any factory left by an earlier test, so the next call has to create the default one
  // itself.
  ReleaseSynchronizerFactory();
  EXPECT_EQ(KindOf(MakeReadWriteLock("TOwner")), TKind::Slim);
  ASSERT_TRUE(GetSynchronizerFactory());
}

TEST(SynchronizerFactory, LockOutlivesItsFactory) {
  auto factory = std::make_shared<TSynchronizerFactory>(NativeWithout({"RtlInitializeSRWLock"}));
  auto lock = MakeReadWriteLock(*factory, "TOwner");
  // The lock is used from here on without its factory, so it must itself keep alive whatever
  // functions it calls.
  factory.reset();
  lock->BeginRead();
  lock->EndRead();
  EXPECT_TRUE(lock->BeginWrite());
  lock->EndWrite();
}

TEST(SynchronizerLock, RefusedWithoutItsTable) {
  // Only the first entry, Initialize, is filled. Both constructors must refuse this table just as
  // they refuse a null one.
  TSyncFunctionsPtr incomplete = std::make_shared<TSyncFunctions>(TSyncFunctions{
      NativeLockRoutine("RtlInitializeResource"), nullptr, nullptr, nullptr, nullptr, nullptr});
  for (const auto& table : {TSyncFunctionsPtr{}, incomplete}) {
    try {
      TSynchronizerRes lock("TOwner", table);
      // Reached only if the constructor did not throw.
      ADD_FAILURE() << "TSynchronizerRes built";
    } catch (const ESynchronizerNotAvailable& e) {
      EXPECT_STREQ(e.what(), "TSynchronizerRes");
    }
    try {
      TSynchronizerSRW lock("TOwner", table);
      ADD_FAILURE() << "TSynchronizerSRW built";
    } catch (const ESynchronizerNotAvailable& e) {
      EXPECT_STREQ(e.what(), "TSynchronizerSRW");
    }
  }
}

TEST(SynchronizerLock, KeepsOwnerClassNameUpTo255Characters) {
  TSynchronizerFactory factory;
  auto named =
      std::dynamic_pointer_cast<TSynchronizerAbstract>(MakeReadWriteLock(factory, "TNotifierBase"));
  ASSERT_TRUE(named);
  EXPECT_EQ(named->GetOwnerClassName(), "TNotifierBase");
  // Of these 300 characters the lock keeps the first 255.
  const std::string longName(300, 'x');
  auto cut = std::dynamic_pointer_cast<TSynchronizerAbstract>(MakeReadWriteLock(factory, longName));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->GetOwnerClassName(), longName.substr(0, 255));
}

// Two readers, then a writer. Each reader waits inside its hold until the other is inside too, so
// the test only gets past that point when both hold the lock at once.
class ReadersAndWriter : public testing::TestWithParam<TSelectionCase> {
 protected:
  // Guards the bookkeeping fields below. It is separate from the lock under test, so a faulty lock
  // cannot corrupt the evidence against it.
  std::mutex FMutex;
  std::condition_variable FChanged;
  int FReadersInside = 0;
  bool FBothReadersInside = false;  // latched: stays set once both were inside together
  bool FReadersMayLeave = false;
  bool FWriterWaiting = false;
  bool FWriterInside = false;
  // Starts at -1, so a 0 can come only from a writer that got in and counted.
  int FReadersSeenByWriter = -1;
  bool FReaderSawWriter = false;

  void Reader(IReadWriteSync& lock) {
    lock.BeginRead();
    {
      std::unique_lock held(FMutex);
      if (++FReadersInside == 2) FBothReadersInside = true;
      FChanged.notify_all();
      // Waiting gives up FMutex but keeps the read lock, so both readers stay inside until the
      // test lets them go.
      FChanged.wait(held, [&] { return FBothReadersInside && FReadersMayLeave; });
      FReaderSawWriter = FReaderSawWriter || FWriterInside;
    }
    {
      std::unique_lock held(FMutex);
      // Counted down before EndRead: a writer let in by the last release then sees 0. In the
      // opposite order it could see a reader that has already left.
      --FReadersInside;
    }
    lock.EndRead();
  }

  void Writer(IReadWriteSync& lock) {
    {
      std::unique_lock held(FMutex);
      // Set before BeginWrite, which blocks while the readers are inside; afterwards would be too
      // late for the test to wait on.
      FWriterWaiting = true;
      FChanged.notify_all();
    }
    lock.BeginWrite();
    {
      std::unique_lock held(FMutex);
      FReadersSeenByWriter = FReadersInside;
      FWriterInside = true;
    }
    lock.EndWrite();
  }
};

TEST_P(ReadersAndWriter, ReadersShareWriterWaits) {
  TSynchronizerFactory factory(NativeWithout(GetParam().Missing));
  auto lock = MakeReadWriteLock(factory, "TOwner");
  ASSERT_EQ(KindOf(lock), GetParam().Kind);

  std::thread reader1([&] { Reader(*lock); });
  std::thread reader2([&] { Reader(*lock); });
  {
    std::unique_lock held(FMutex);
    // The writer is started only once both readers hold the lock, so a waiting writer cannot keep
    // the second reader out.
    FChanged.wait(held, [&] { return FBothReadersInside; });
  }
  std::thread writer([&] { Writer(*lock); });
  {
    std::unique_lock held(FMutex);
    FChanged.wait(held, [&] { return FWriterWaiting; });
  }
  // Give the writer every chance to slip in wrongly before the readers go.
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  {
    std::unique_lock held(FMutex);
    FReadersMayLeave = true;
    FChanged.notify_all();
  }
  // The joins come before the checks because the fields are then read without FMutex.
  reader1.join();
  reader2.join();
  writer.join();
  EXPECT_TRUE(FWriterInside);
  EXPECT_EQ(FReadersSeenByWriter, 0);
  EXPECT_FALSE(FReaderSawWriter);
}

// These entries give one slim, one resource and one toolkit lock, so the same scenario runs on the
// three kinds.
INSTANTIATE_TEST_SUITE_P(EachKind, ReadersAndWriter,
                         testing::Values(kSelectionCases[0], kSelectionCases[1],
                                         kSelectionCases[3]),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
