#pragma once
// The background thread that owns the connection to the server's GUI port.
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "link_socket.h"
#include "wire_records.h"

class QObject;

class TSocThread : public QThread {
  Q_OBJECT
 public:
  using TVersionCallback = std::function<void(TSocThread* sender)>;
  using TUrlDataCallback = std::function<void(TSocThread* sender, const TUrlData* data)>;
  using TOptionsCallback = std::function<void(TSocThread* sender, const TServerConfig* config)>;

  // Address and port are fixed here (from GUIConf unless given). Callbacks run on the thread of
  // callbackContext (the main thread) while the link thread waits.
  explicit TSocThread(QObject* callbackContext);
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

  // Asks the thread to end and joins it; never deadlocks with a pending hand-off.
  void Stop();

  std::atomic<bool> VersionReceived{false};
  std::atomic<bool> StatReceived{false};
  std::atomic<bool> OptionsReceived{false};
  std::atomic<bool> MonitorStarted{false};

  // Installed before start().
  TVersionCallback OnVersion;
  TUrlDataCallback OnUrlData;
  TOptionsCallback OnOptions;

 protected:
  void run() override;  // Execute

 private:
  struct TImpl;
  std::unique_ptr<TImpl> d;
};

// Globals of the server link. ServerStat is written by the link thread and read by the main
// thread: always through these guarded accessors.
TServerStat GetServerStat();
void SetServerStat(const TServerStat& stat);
void ResetServerStat();
// ServerVersion texts: written by the link thread only while the main thread waits for it.
extern std::string ServerVersion;
extern std::string ServerVersion2;
