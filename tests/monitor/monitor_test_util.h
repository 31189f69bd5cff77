#pragma once
// Small helpers of the monitor tests: URL data records, a link that records what it is asked,
// readable QString failures, one application object per test process.
#include <QApplication>
#include <QString>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "link_commands.h"
#include "wire_records.h"

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

inline TUrlData StartEvent(std::int32_t id, std::string url = "http://tile.example/1.png") {
  TUrlData d;
  d.Id = id;
  d.Url = std::move(url);
  return d;
}

inline TUrlData FinishEvent(std::int32_t id, std::uint16_t http, std::uint32_t error = 0,
                            std::string response = "OK", std::uint64_t inet = 0,
                            std::uint64_t cache = 0, std::string path = {}) {
  TUrlData d;
  d.Id = id;
  d.HttpCode = http;
  d.ErrorCode = error;
  d.Response = std::move(response);
  d.InetBytes = inet;
  d.CacheBytes = cache;
  d.FilePath = std::move(path);
  d.Finished = 1;
  return d;
}

// The widgets need a QApplication; one per process, made on first use.
inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "monitor-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class TLinkRecorder final : public ILinkCommands {
 public:
  void SetTextOption(const std::string& name, const std::string& value) override {
    Calls.push_back("SetTextOption " + name + " " + value);
  }
  void SetCheckOption(const std::string& name, bool flag) override {
    Calls.push_back("SetCheckOption " + name + (flag ? " 1" : " 0"));
  }
  void RequestOptions() override { Calls.push_back("RequestOptions"); }
  void ClearOptionsReceived() override { Calls.push_back("ClearOptionsReceived"); }
  void StartMonitor() override { Calls.push_back("StartMonitor"); }
  void StopMonitor() override { Calls.push_back("StopMonitor"); }
  std::vector<std::string> Calls;
};
