// SPDX-License-Identifier: GPL-3.0-or-later
#include "soc_thread.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "link_commands_interface.h"
#include "posix_link_socket.h"
#include "server_link/wire/wire_protocol.h"
#include "system_link_clock.h"
#include "utils/utils.h"

// ---------------------------------------------------------------------------------------------
// Globals of the server link.

std::string ServerVersion;
std::string ServerVersion2;

namespace {
std::mutex serverStatLock;
TServerStatSnapshot serverStat;
}  // namespace

TServerStat GetServerStat() {
  std::lock_guard lock(serverStatLock);
  return serverStat.Stat;
}

TServerStatSnapshot GetServerStatSnapshot() {
  std::lock_guard lock(serverStatLock);
  return serverStat;
}

void SetServerStat(const TServerStat& stat) {
  std::lock_guard lock(serverStatLock);
  serverStat.Stat = stat;
  ++serverStat.Seq;
}

void ResetServerStat() {
  std::lock_guard lock(serverStatLock);
  serverStat = {};
}

std::string NormalizeLinkAddress(const QString& text) {
  if (!IsValidIP(text)) return {};
  const QStringList parts = TrimText(text).split(QLatin1Char('.'), Qt::SkipEmptyParts);
  QStringList numbers;
  for (const QString& part : parts) numbers << QString::number(*TextToInt(part));
  return numbers.join(QLatin1Char('.')).toStdString();
}

// ---------------------------------------------------------------------------------------------

namespace {

constexpr int kRetryMs = 500;    // between connect attempts
constexpr int kPauseMs = 50;     // after each command, and after an idle read pass
constexpr int kReadWaitMs = 50;  // a read pass waits this long for data
constexpr int kWriteTimeoutMs = 100;
constexpr int kKeepAliveLimit = 30000;  // in units of 1e-5 days: 25,920.864 s
constexpr int kMaxIdleKeepAlives = 6;

// A queued command; owns its name and payload.
struct TCommand {
  std::string Name;
  std::vector<std::uint8_t> Payload;  // empty: the command has no payload

  TEventRec View() const {
    TEventRec rec;
    rec.Name = Name;
    if (!Payload.empty()) {
      rec.Payload = Payload.data();
      rec.PayloadSize = static_cast<std::int32_t>(Payload.size());
    }
    return rec;
  }
};

// What one received event does, in the order the events came.
enum class TStepKind : std::uint8_t {
  ResetSession,
  Stat,
  Version,
  UrlData,          // OnUrlData, then MonitorStarted
  MonitorStarted,   // also a "URL_DATA" with no handler
  Options,          // OnOptions, then OptionsReceived
  OptionsReceived,  // an "OPTIONS" with no handler
};

struct TStep {
  TStepKind Kind;
  std::uint32_t Index;  // into the batch's records of that kind
};

// The events of one read, decoded. Records are reused from batch to batch so that their
// texts keep their capacity.
struct TBatch {
  std::vector<TStep> Steps;
  std::vector<TUrlData> Urls;
  std::vector<TServerConfig> Options;
  std::vector<std::string> Versions;  // pairs: ServerVersion, ServerVersion2
  std::vector<TServerStat> Stats;
  std::size_t UrlCount = 0, OptionsCount = 0, VersionCount = 0, StatCount = 0;
  bool NeedsCallbackThread = false;

  void Clear() {
    Steps.clear();
    UrlCount = OptionsCount = VersionCount = StatCount = 0;
    NeedsCallbackThread = false;
  }

  template <class T>
  static T* Slot(std::vector<T>& records, std::size_t count, std::size_t width = 1) {
    if (records.size() < (count + 1) * width) records.resize((count + 1) * width);
    return &records[count * width];
  }
};

// Taken around posting a call and at the start of the call. Qt's event queue already orders
// the call's captures after their writing, but with locks that race checkers cannot see.
std::mutex PostLock;

// The blocking hand-over of a batch to the callback thread. Shared with the posted call, so a
// call that runs after the link has gone finds it cancelled and does nothing.
struct THandOff {
  std::mutex Mutex;
  std::condition_variable Changed;
  std::atomic<bool> Cancelled{false};
  bool Running = false;  // the callback thread is inside the posted call
  std::uint64_t Posted = 0;
  std::uint64_t Done = 0;
  QThread* CallbackThread = nullptr;
  TBatch Batch;
};

}  // namespace

struct TSocThread::TImpl {
  TSocThread* Q;
  QObject* const Context;  // outlives the link, or the link is stopped first
  std::string Address;     // normalized; empty: never connects
  std::uint16_t Port;
  std::unique_ptr<ILinkSocket> Socket;
  std::unique_ptr<ILinkClock> Clock;

  std::recursive_mutex QueueLock;
  std::deque<TCommand> CommandQueue;
  std::size_t HeadSent = 0;  // bytes of the first command's frame already written

  double LastWriteTime;
  int IdleCount = 0;

  std::atomic<bool> StopRequested{false};
  // Held by the thread body; taken after the join, so that the end of the body is ordered
  // before what follows by a lock that race checkers see (QThread's own is not instrumented).
  std::mutex BodyLock;
  std::atomic<bool> Linked{false};
  std::atomic<std::uint64_t> Connects{0}, EventsReceived{0}, HandOffs{0}, Stats{0}, Oks{0};
  std::atomic<std::int64_t> LastOkMs{0};

  TEventSplitter Splitter;
  std::vector<std::uint8_t> SendBuffer = std::vector<std::uint8_t>(kLinkBufferSize);
  std::vector<std::uint8_t> ReceiveBuffer = std::vector<std::uint8_t>(kLinkBufferSize);
  std::shared_ptr<THandOff> HandOff = std::make_shared<THandOff>();

  TImpl(TSocThread* q, QObject* context, std::string address, std::uint16_t port,
        std::unique_ptr<ILinkSocket> socket, std::unique_ptr<ILinkClock> clock)
      : Q(q),
        Context(context),
        Address(std::move(address)),
        Port(port),
        Socket(socket ? std::move(socket) : std::make_unique<TPosixLinkSocket>()),
        Clock(clock ? std::move(clock) : std::make_unique<TSystemLinkClock>()),
        LastWriteTime(Clock->NowDays()) {
    if (context) HandOff->CallbackThread = context->thread();
  }

  void Execute();
  void TryOpen();
  void CloseLink();
  bool Session();
  void KeepAlive();
  bool QueueEmpty();
  bool SendStep();
  enum class TReadResult { Nothing, Data, Failed };
  TReadResult ReadPass();
  void AddEvent(const TEventRec& event);
  bool Deliver();
  void RunSteps(const TBatch& batch, const std::atomic<bool>* cancelled);
  void ClearQueue();
  void ResetSession();
  void Append(TCommand command);
  void CancelHandOff();
};

// ---------------------------------------------------------------------------------------------
// Thread body.

void TSocThread::TImpl::Execute() {
  while (!StopRequested.load()) {
    if (!Socket->Active()) {
      TryOpen();
      if (!Socket->Active()) {
        Clock->SleepMs(kRetryMs);
        continue;
      }
    }
    if (!Session()) CloseLink();
  }
  CloseLink();
}

void TSocThread::TImpl::TryOpen() {
  if (Socket->Connected()) Socket->Close();
  if (Address.empty() || !Socket->Open(Address, Port, StopRequested)) return;
  ClearQueue();
  ResetSession();
  Splitter.Reset();
  Linked = true;
  ++Connects;
}

void TSocThread::TImpl::CloseLink() {
  Linked = false;
  Socket->Close();
  Splitter.Reset();
}

// One round of the connected loop; false when the socket must be closed.
bool TSocThread::TImpl::Session() {
  KeepAlive();
  if (IdleCount > kMaxIdleKeepAlives) return false;
  while (!StopRequested.load() && !QueueEmpty()) {
    if (!SendStep()) return false;
    if (ReadPass() == TReadResult::Failed) return false;
    Clock->SleepMs(kPauseMs);
  }
  if (StopRequested.load()) return true;
  // Read again at once while data keeps coming; pause only when a pass found nothing.
  const TReadResult read = ReadPass();
  if (read == TReadResult::Failed) return false;
  if (read == TReadResult::Nothing) Clock->SleepMs(kPauseMs);
  return true;
}

void TSocThread::TImpl::KeepAlive() {
  const double now = Clock->NowDays();
  if (std::trunc((now - LastWriteTime) * 100000.0) <= kKeepAliveLimit) return;
  const std::uint8_t zero = 0;
  Socket->Write(&zero, 1, kWriteTimeoutMs);
  LastWriteTime = now;
  ++IdleCount;
}

bool TSocThread::TImpl::QueueEmpty() {
  std::lock_guard lock(QueueLock);
  return CommandQueue.empty();
}

bool TSocThread::TImpl::SendStep() {
  std::lock_guard lock(QueueLock);
  if (CommandQueue.empty()) return true;
  const std::size_t length = EncodeCommand(CommandQueue.front().View(), SendBuffer);
  // A frame cut by the time-out goes on where it stopped, so the server sees every byte once.
  const std::size_t left = length - HeadSent;
  const int chunk = left > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(left);
  const int written = Socket->Write(SendBuffer.data() + HeadSent, chunk, kWriteTimeoutMs);
  LastWriteTime = Clock->NowDays();
  if (written < 0) return false;
  HeadSent += static_cast<std::size_t>(written);
  if (HeadSent >= length) {
    CommandQueue.pop_front();
    HeadSent = 0;
  }
  return true;
}

TSocThread::TImpl::TReadResult TSocThread::TImpl::ReadPass() {
  if (!Socket->WaitForData(kReadWaitMs)) return TReadResult::Nothing;
  const int count = Socket->Read(ReceiveBuffer.data(), static_cast<int>(ReceiveBuffer.size()));
  if (count < 0) return TReadResult::Failed;
  if (count == 0) return TReadResult::Nothing;

  HandOff->Batch.Clear();
  const TSplitStatus status = Splitter.Feed(ReceiveBuffer.data(), static_cast<std::size_t>(count),
                                            [this](const TEventRec& event) { AddEvent(event); });
  EventsReceived.fetch_add(HandOff->Batch.Steps.size(), std::memory_order_relaxed);
  // The events before a broken frame are handled before the link drops.
  if (!HandOff->Batch.Steps.empty() && !Deliver()) return TReadResult::Failed;
  if (status == TSplitStatus::ProtocolError) return TReadResult::Failed;
  return TReadResult::Data;
}

// Decodes one event into the batch. Called on the link thread.
void TSocThread::TImpl::AddEvent(const TEventRec& event) {
  TBatch& batch = HandOff->Batch;
  TDecodeTargets targets;
  targets.Stat = TBatch::Slot(batch.Stats, batch.StatCount);
  std::string* versions = TBatch::Slot(batch.Versions, batch.VersionCount, 2);
  targets.Version = &versions[0];
  targets.Version2 = &versions[1];
  if (Q->OnUrlData || Q->OnUrlDataBatch) targets.UrlData = TBatch::Slot(batch.Urls, batch.UrlCount);
  if (Q->OnOptions) targets.Options = TBatch::Slot(batch.Options, batch.OptionsCount);

  switch (DecodeEvent(event, targets)) {
    case TEventAction::None: return;
    case TEventAction::ResetSession: batch.Steps.push_back({TStepKind::ResetSession, 0}); return;
    case TEventAction::Stat:
      batch.Steps.push_back({TStepKind::Stat, static_cast<std::uint32_t>(batch.StatCount++)});
      return;
    case TEventAction::Version:
      batch.Steps.push_back({TStepKind::Version, static_cast<std::uint32_t>(batch.VersionCount++)});
      batch.NeedsCallbackThread = true;  // ServerVersion belongs to that thread
      return;
    case TEventAction::UrlData:
      if (targets.UrlData) {
        batch.Steps.push_back({TStepKind::UrlData, static_cast<std::uint32_t>(batch.UrlCount++)});
        batch.NeedsCallbackThread = true;
      } else {
        batch.Steps.push_back({TStepKind::MonitorStarted, 0});
      }
      return;
    case TEventAction::MonitorStarted:
      batch.Steps.push_back({TStepKind::MonitorStarted, 0});
      return;
    case TEventAction::Options:
      if (targets.Options) {
        batch.Steps.push_back(
            {TStepKind::Options, static_cast<std::uint32_t>(batch.OptionsCount++)});
        batch.NeedsCallbackThread = true;
      } else {
        batch.Steps.push_back({TStepKind::OptionsReceived, 0});
      }
      return;
  }
}

// Runs the batch's steps in order: on the link thread when no callback is involved, otherwise
// all of them on the callback thread in one blocking hop, so that flags and callbacks keep
// their order. False when the link was stopped meanwhile.
bool TSocThread::TImpl::Deliver() {
  const std::shared_ptr<THandOff> handOff = HandOff;
  if (!handOff->Batch.NeedsCallbackThread || !Context) {
    RunSteps(handOff->Batch, nullptr);
    return true;
  }
  std::uint64_t ticket;
  {
    std::lock_guard lock(handOff->Mutex);
    if (handOff->Cancelled) return false;
    ticket = ++handOff->Posted;
  }
  TImpl* self = this;
  {
    std::lock_guard post(PostLock);
    QMetaObject::invokeMethod(
        Context,
        [handOff, ticket, self] {
          { std::lock_guard post(PostLock); }  // before any capture is read
          {
            std::lock_guard lock(handOff->Mutex);
            if (handOff->Cancelled || handOff->Posted != ticket || handOff->Done >= ticket) return;
            handOff->Running = true;
          }
          struct TFinish {
            THandOff& H;
            std::uint64_t Ticket;
            ~TFinish() {
              {
                std::lock_guard lock(H.Mutex);
                H.Running = false;
                H.Done = Ticket;
              }
              H.Changed.notify_all();
            }
          } finish{*handOff, ticket};
          // Not cancelled: the link is alive, and Stop() from another thread waits for us.
          self->RunSteps(handOff->Batch, &handOff->Cancelled);
        },
        Qt::QueuedConnection);
  }
  HandOffs.fetch_add(1, std::memory_order_relaxed);

  std::unique_lock lock(handOff->Mutex);
  handOff->Changed.wait(lock, [&] { return handOff->Done >= ticket || handOff->Cancelled; });
  return handOff->Done >= ticket;
}

void TSocThread::TImpl::RunSteps(const TBatch& batch, const std::atomic<bool>* cancelled) {
  // After a callback the link may have been stopped (even deleted, by the callback itself).
  auto stopped = [cancelled] { return cancelled && cancelled->load(); };
  for (std::size_t i = 0; i < batch.Steps.size(); ++i) {
    const TStep& step = batch.Steps[i];
    if (stopped()) return;
    if (step.Kind == TStepKind::UrlData && Q->OnUrlDataBatch) {
      // The URL data that came one after another go out together; their records follow each
      // other in the batch.
      std::size_t count = 1;
      while (i + count < batch.Steps.size() && batch.Steps[i + count].Kind == TStepKind::UrlData)
        ++count;
      Q->OnUrlDataBatch(Q, &batch.Urls[step.Index], count);
      if (stopped()) return;
      Q->MonitorStarted = true;
      i += count - 1;
      continue;
    }
    switch (step.Kind) {
      case TStepKind::ResetSession:
        ResetSession();
        LastOkMs.store(LinkSessionClockMs(), std::memory_order_relaxed);
        Oks.fetch_add(1, std::memory_order_relaxed);
        break;
      case TStepKind::Stat:
        SetServerStat(batch.Stats[step.Index]);
        Stats.fetch_add(1, std::memory_order_relaxed);
        Q->StatReceived = true;
        break;
      case TStepKind::Version:
        ServerVersion = batch.Versions[step.Index * 2];
        ServerVersion2 = batch.Versions[step.Index * 2 + 1];
        if (Q->OnVersion) Q->OnVersion(Q);
        break;
      case TStepKind::UrlData:
        Q->OnUrlData(Q, &batch.Urls[step.Index]);
        if (stopped()) return;
        Q->MonitorStarted = true;
        break;
      case TStepKind::MonitorStarted: Q->MonitorStarted = true; break;
      case TStepKind::Options:
        Q->OnOptions(Q, &batch.Options[step.Index]);
        if (stopped()) return;
        Q->OptionsReceived = true;
        break;
      case TStepKind::OptionsReceived: Q->OptionsReceived = true; break;
    }
  }
}

void TSocThread::TImpl::ClearQueue() {
  std::lock_guard lock(QueueLock);
  CommandQueue.clear();
  HeadSent = 0;
}

void TSocThread::TImpl::ResetSession() {
  IdleCount = 0;
  Q->VersionReceived = false;
  Q->OptionsReceived = false;
  Q->MonitorStarted = false;
}

void TSocThread::TImpl::Append(TCommand command) {
  std::lock_guard lock(QueueLock);
  CommandQueue.push_back(std::move(command));
}

// Wakes a link thread that waits for the callback thread, and makes any call still posted do
// nothing. From another thread it also waits for a call that is running to finish.
void TSocThread::TImpl::CancelHandOff() {
  std::unique_lock lock(HandOff->Mutex);
  HandOff->Cancelled = true;
  HandOff->Changed.notify_all();
  if (QThread::currentThread() == HandOff->CallbackThread) return;  // a callback may be calling us
  HandOff->Changed.wait(lock, [this] { return !HandOff->Running; });
}

// ---------------------------------------------------------------------------------------------

TSocThread::TSocThread(QObject* callbackContext, const std::string& address, std::uint16_t port,
                       std::unique_ptr<ILinkSocket> socket, std::unique_ptr<ILinkClock> clock)
    : FImpl(std::make_unique<TImpl>(this, callbackContext,
                                    NormalizeLinkAddress(QString::fromStdString(address)), port,
                                    std::move(socket), std::move(clock))) {}

TSocThread::~TSocThread() {
  Stop();
  FImpl->CloseLink();
  FImpl->ClearQueue();
}

void TSocThread::run() {
  std::lock_guard body(FImpl->BodyLock);
  FImpl->Execute();
}

void TSocThread::Stop() {
  FImpl->StopRequested = true;
  FImpl->Clock->Interrupt();
  FImpl->CancelHandOff();
  if (QThread::currentThread() == this) return;
  wait();
  std::lock_guard body(FImpl->BodyLock);
}

bool TSocThread::IsConnected() const { return FImpl->Linked.load(); }

TLinkCounters TSocThread::Counters() const {
  return {FImpl->Connects.load(), FImpl->EventsReceived.load(),
          FImpl->HandOffs.load(), FImpl->Stats.load(),
          FImpl->Oks.load(),      FImpl->LastOkMs.load()};
}

void TSocThread::QueueCommand(const std::string& name) { FImpl->Append(TCommand{name, {}}); }

void TSocThread::RequestStat() {
  std::lock_guard lock(FImpl->QueueLock);
  if (!FImpl->CommandQueue.empty() && FImpl->CommandQueue.back().Name == "GET_STAT") return;
  QueueCommand("GET_STAT");
}

void TSocThread::RequestVersion() { QueueCommand("GET_VERSION"); }
void TSocThread::RequestOptions() { QueueCommand("GET_OPTIONS"); }
void TSocThread::StartMonitor() { QueueCommand("START_MONITOR"); }
void TSocThread::StopMonitor() { QueueCommand("STOP_MONITOR"); }

void TSocThread::SetTextOption(const std::string& name, const std::string& value) {
  FImpl->Append(TCommand{"SET_TEXT_OPTION", BuildTextOptionPayload(name, value)});
}

void TSocThread::SetCheckOption(const std::string& name, bool flag) {
  FImpl->Append(TCommand{"SET_CHECK_OPTION", BuildCheckOptionPayload(name, flag)});
}
