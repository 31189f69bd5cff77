#pragma once
// What the pages ask of the server link. The window hands them the real link; tests hand them
// a recorder.
#include <string>

class TSocThread;

class ILinkCommands {
 public:
  virtual ~ILinkCommands() = default;
  virtual void SetTextOption(const std::string& name, const std::string& value) = 0;
  virtual void SetCheckOption(const std::string& name, bool flag) = 0;
  virtual void RequestOptions() = 0;
  virtual void ClearOptionsReceived() = 0;
  virtual void StartMonitor() = 0;
  virtual void StopMonitor() = 0;
};

// ILinkCommands over a running TSocThread.
class TSocThreadCommands final : public ILinkCommands {
 public:
  explicit TSocThreadCommands(TSocThread* link) : link_(link) {}
  void SetTextOption(const std::string& name, const std::string& value) override;
  void SetCheckOption(const std::string& name, bool flag) override;
  void RequestOptions() override;
  void ClearOptionsReceived() override;
  void StartMonitor() override;
  void StopMonitor() override;

 private:
  TSocThread* link_;
};
