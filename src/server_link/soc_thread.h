// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The background thread that owns the connection to the server's GUI port.
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link_socket_interface.h"
#include "server_link/wire/wire_records.h"

class QObject;
class QString;

// What the link has done since it was created. The window tells a fresh STAT by Stats; tests and
// benchmarks read the rest.
struct TLinkCounters {
  std::uint64_t Connects = 0;        // successful opens
  std::uint64_t EventsReceived = 0;  // whole events split from the stream
  std::uint64_t HandOffs = 0;        // batches posted to the callback thread
  std::uint64_t Stats = 0;           // STAT events taken in: a new one tells a fresh snapshot
  std::uint64_t Oks = 0;             // OK events taken in
  std::int64_t LastOkMs = 0;         // when the last was taken in, on LinkSessionClockMs
};

class TSocThread : public QThread {
  Q_OBJECT
 public:
  using TVersionCallback = std::function<void(TSocThread* sender)>;
  using TUrlDataCallback = std::function<void(TSocThread* sender, const TUrlData* data)>;
  // The URL data of one read that came one after another, in order.
  using TUrlDataBatchCallback =
      std::function<void(TSocThread* sender, const TUrlData* events, std::size_t count)>;
  using TOptionsCallback = std::function<void(TSocThread* sender, const TServerConfig* config)>;

  // Address and port are fixed here (the address is read as the settings page reads it, see
  // NormalizeLinkAddress). Callbacks run on the thread of callbackContext (the main thread)
  // while the link thread waits; with no context they run on the link thread itself.
  TSocThread(QObject* callbackContext, const std::string& address, std::uint16_t port,
             std::unique_ptr<ILinkSocket> socket = nullptr,
             std::unique_ptr<ILinkClock> clock = nullptr);
  ~TSocThread() override;  // stops and joins the thread

  // Queue operations, callable from any thread. Texts are UTF-8.
  void QueueCommand(const std::string& name);
  void RequestStat();
  void RequestVersion();
  void RequestOptions();
  void StartMonitor();
  void StopMonitor();
  void SetTextOption(const std::string& name, const std::string& value);
  void SetCheckOption(const std::string& name, bool flag);

  bool IsConnected() const;

  // Asks the thread to end and joins it; never deadlocks with a pending hand-off, returns
  // within a few hundred milliseconds. The thread cannot be started again afterwards.
  void Stop();

  TLinkCounters Counters() const;

  std::atomic<bool> VersionReceived{false};
  std::atomic<bool> StatReceived{false};
  std::atomic<bool> OptionsReceived{false};
  std::atomic<bool> MonitorStarted{false};

  // Installed before start().
  TVersionCallback OnVersion;
  TUrlDataCallback OnUrlData;
  TUrlDataBatchCallback OnUrlDataBatch;  // when set, takes the place of OnUrlData
  TOptionsCallback OnOptions;

 protected:
  void run() override;  // Execute

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// The dotted IPv4 address in text as the settings page accepts it (blanks around it ignored,
// empty parts between dots dropped, each part by the program-wide integer conversion), as
// "a.b.c.d"; empty when the text is no such address.
std::string NormalizeLinkAddress(const QString& text);

// Globals of the server link. ServerStat is written by the link thread and read by the main
// thread: always through these guarded accessors.
TServerStat GetServerStat();
// The record with the number of STAT events stored so far, read together: a new number means a
// new snapshot.
struct TServerStatSnapshot {
  std::uint64_t Seq = 0;
  TServerStat Stat;
};
TServerStatSnapshot GetServerStatSnapshot();
void SetServerStat(const TServerStat& stat);
void ResetServerStat();
// ServerVersion texts: set on the callback thread, just before OnVersion runs.
extern std::string ServerVersion;
extern std::string ServerVersion2;
