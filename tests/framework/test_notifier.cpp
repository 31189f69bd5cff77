// SPDX-License-Identifier: GPL-3.0-or-later
// Listener lists: order after removals, references held and dropped, failures, and the
// before/change/after announcement of a changeable object.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "framework/changeable_base.h"
#include "framework/notifier_base.h"

namespace {

// Checks the notifier list, and the changeable object that announces through three such lists, by
// means of recording listeners. A notification makes a listener append its letter to a log shared
// with the others, keep the message and then run an optional Action, so call order reads as a
// string such as "ABC". Actions throw or change the list in the middle of a round. Reference
// counts show whether a notifier still holds a listener. The log is held by reference and has to
// outlive any notification.
class TRecordingListener : public IListener {
 public:
  TRecordingListener(char name, std::string& log) : FName(name), FLog(log) {}
  void Notification(const TNotificationMessage& message) override {
    FLog += FName;
    LastMessage = message;
    // Runs after the letter is logged, so a listener that throws still appears in the log.
    if (Action) Action();
  }
  std::function<void()> Action;
  TNotificationMessage LastMessage;

 private:
  char FName;
  std::string& FLog;
};

class Notifier : public testing::Test {
 protected:
  // Creates a listener the first time its letter is used and returns the same one afterwards. The
  // map keeps one reference, so a listener subscribed once has a use count of 2.
  std::shared_ptr<TRecordingListener> Listener(char name) {
    auto& listener = FListeners[name];
    if (!listener) listener = std::make_shared<TRecordingListener>(name, FLog);
    return listener;
  }
  void Subscribe(const std::string& names) {
    for (char name : names) FNotifier->Add(Listener(name));
  }
  // The names of the listeners called by one notification, in call order.
  std::string Notified() {
    // Drops letters from earlier rounds, so the result covers this one notification.
    FLog.clear();
    FNotifier->Notify(nullptr);
    return FLog;
  }

  // Declared before the listeners and the notifier, so it is destroyed after them.
  std::string FLog;
  std::map<char, std::shared_ptr<TRecordingListener>> FListeners;
  INotifierInternalPtr FNotifier = std::make_shared<TNotifierBase>();
};

struct TRemoveCase {
  const char* Subscribed;
  char Removed;
  const char* Left;
};

// WithParamInterface adds the parameter to the existing fixture; TestWithParam would bring in a
// second testing::Test base.
class NotifierRemove : public Notifier, public testing::WithParamInterface<TRemoveCase> {};

TEST_P(NotifierRemove, LastEntryMovesIntoTheGap) {
  Subscribe(GetParam().Subscribed);
  FNotifier->Remove(Listener(GetParam().Removed));
  EXPECT_EQ(Notified(), GetParam().Left);
}

// Removing A from ABCD puts D into the first place, giving DBC. From ABAC one entry goes, the
// first A, and C takes its place: CBA, with the second A still subscribed.
INSTANTIATE_TEST_SUITE_P(Cases, NotifierRemove,
                         testing::Values(TRemoveCase{"ABC", 'B', "AC"},
                                         TRemoveCase{"ABCD", 'A', "DBC"},
                                         TRemoveCase{"ABC", 'C', "AB"}, TRemoveCase{"A", 'A', ""},
                                         TRemoveCase{"ABAC", 'A', "CBA"}));

TEST_F(Notifier, AddedTwiceIsCalledTwiceAndMessagePassesUnchanged) {
  Subscribe("AA");
  auto message = std::make_shared<int>(7);
  FLog.clear();
  FNotifier->Notify(message);
  EXPECT_EQ(FLog, "AA");
  EXPECT_EQ(Listener('A')->LastMessage, message);
}

TEST_F(Notifier, RemovingAStrangerChangesNothing) {
  Subscribe("ABC");
  // Created before the counts are taken, so X is in the map and its count is compared too.
  auto stranger = Listener('X');
  std::map<char, long> counts;
  for (auto& [name, listener] : FListeners) counts[name] = listener.use_count();
  FNotifier->Remove(stranger);
  FNotifier->Remove(nullptr);
  for (auto& [name, listener] : FListeners) EXPECT_EQ(listener.use_count(), counts[name]) << name;
  EXPECT_EQ(Notified(), "ABC");
}

TEST_F(Notifier, ListenerUnsubscribingItselfFinishesTheNotification) {
  Subscribe("ABC");
  // B leaves the list during its own call, yet C must still be reached in that round.
  Listener('B')->Action = [this] { FNotifier->Remove(Listener('B')); };
  EXPECT_EQ(Notified(), "ABC");
  EXPECT_EQ(Notified(), "AC");
}

TEST_F(Notifier, ListenerAddedDuringNotificationHearsOnlyLaterOnes) {
  Subscribe("A");
  Listener('A')->Action = [this] {
    Listener('A')->Action = nullptr;
    FNotifier->Add(Listener('B'));
  };
  EXPECT_EQ(Notified(), "A");
  EXPECT_EQ(Notified(), "AB");
}

TEST_F(Notifier, FailingListenerEndsNotificationAndDropsCopies) {
  Subscribe("ABC");
  Listener('B')->Action = [] { throw std::runtime_error("B failed"); };
  FLog.clear();
  EXPECT_THROW(FNotifier->Notify(nullptr), std::runtime_error);
  EXPECT_EQ(FLog, "AB");
  // One reference is the map's and one the notifier's. A copy left behind by the interrupted
  // Notify would make it 3.
  for (auto& [name, listener] : FListeners) EXPECT_EQ(listener.use_count(), 2) << name;
}

TEST_F(Notifier, NoListenersNotifiesNobody) { EXPECT_EQ(Notified(), ""); }

TEST_F(Notifier, DestructionReleasesListeners) {
  Subscribe("ABA");
  // The map holds one reference and the two entries for A hold one each.
  EXPECT_EQ(FListeners['A'].use_count(), 3);
  EXPECT_EQ(FListeners['B'].use_count(), 2);
  FNotifier.reset();
  EXPECT_EQ(FListeners['A'].use_count(), 1);
  EXPECT_EQ(FListeners['B'].use_count(), 1);
}

TEST_F(Notifier, SubscribingWhileAnotherThreadNotifies) {
  Subscribe("A");
  std::thread notifying([this] {
    for (int i = 0; i < 2000; ++i) FNotifier->Notify(nullptr);
  });
  // Notified on the other thread only, so FLog is written there alone until the join.
  auto quiet = std::make_shared<TRecordingListener>('q', FLog);
  for (int i = 0; i < 2000; ++i) {
    FNotifier->Add(quiet);
    FNotifier->Remove(quiet);
  }
  // After the join this thread may read FLog, and any references taken by the running
  // notifications are gone. The count of 1 below is then the local pointer alone.
  notifying.join();
  EXPECT_EQ(quiet.use_count(), 1);
  EXPECT_EQ(Notified(), "A");
}

// Exposes the announcement to the tests.
class TTestChangeable : public TChangeableBase {
 public:
  using TChangeableBase::DoChangeNotify;
};

class Changeable : public testing::Test {
 protected:
  // Puts one listener on each stage with a common log, so a full announcement reads "bca".
  void SetUp() override {
    FBefore = std::make_shared<TRecordingListener>('b', FLog);
    FChange = std::make_shared<TRecordingListener>('c', FLog);
    FAfter = std::make_shared<TRecordingListener>('a', FLog);
    FObject.GetBeforeChangeNotifier()->Add(FBefore);
    FObject.GetChangeNotifier()->Add(FChange);
    FObject.GetAfterChangeNotifier()->Add(FAfter);
  }
  std::string FLog;
  std::shared_ptr<TRecordingListener> FBefore, FChange, FAfter;
  TTestChangeable FObject;
};

TEST_F(Changeable, AnnouncesBeforeChangeAfter) {
  // The getter has to return the same notifier each time, or a listener could be added to a list
  // that is never notified.
  EXPECT_EQ(FObject.GetChangeNotifier(), FObject.GetChangeNotifier());
  FObject.DoChangeNotify();
  EXPECT_EQ(FLog, "bca");
}

TEST_F(Changeable, AfterChangeRunsWhenChangeListenerFails) {
  FChange->Action = [] { throw std::runtime_error("change failed"); };
  EXPECT_THROW(FObject.DoChangeNotify(), std::runtime_error);
  // The after stage still runs, and the exception reaches the caller only afterwards. Listeners
  // that saw "before" can thus rely on "after" even if the change stage throws.
  EXPECT_EQ(FLog, "bca");
}

TEST_F(Changeable, FailureBeforeChangeEndsTheAnnouncement) {
  FBefore->Action = [] { throw std::runtime_error("before failed"); };
  EXPECT_THROW(FObject.DoChangeNotify(), std::runtime_error);
  // A failure in the before stage is different: neither the change nor the after listener is
  // called.
  EXPECT_EQ(FLog, "b");
}

// An interface extending IChangeable, implemented on top of TChangeableBase.
class ICounter : public virtual IChangeable {
 public:
  virtual int GetValue() const = 0;
};

// Both bases lead to one virtual IChangeable, so the notifier getters inherited from
// TChangeableBase also answer calls made through ICounter.
class TCounter : public TChangeableBase, public ICounter {
 public:
  int GetValue() const override { return FValue; }
  void Increment() {
    ++FValue;
    DoChangeNotify();
  }

 private:
  int FValue = 0;
};

TEST(ChangeableInterface, ExtendedInterfaceReachesTheBaseNotifiers) {
  auto counter = std::make_shared<TCounter>();
  std::shared_ptr<ICounter> asInterface = counter;
  std::string log;
  auto listener = std::make_shared<TRecordingListener>('n', log);
  // Subscribes through the interface while Increment announces through the class, so the log stays
  // empty unless both reach the same notifier.
  asInterface->GetAfterChangeNotifier()->Add(listener);
  counter->Increment();
  EXPECT_EQ(log, "n");
  EXPECT_EQ(asInterface->GetValue(), 1);
}

}  // namespace
