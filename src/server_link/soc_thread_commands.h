// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pages' commands over the running link.
#include "link_commands_interface.h"

class TSocThread;

// ILinkCommands over a running TSocThread.
class TSocThreadCommands final : public ILinkCommands {
 public:
  explicit TSocThreadCommands(TSocThread* link) : FLink(link) {}
  void SetTextOption(const std::string& name, const std::string& value) override;
  void SetCheckOption(const std::string& name, bool flag) override;
  void RequestOptions() override;
  void ClearOptionsReceived() override;
  void StartMonitor() override;
  void StopMonitor() override;
  TLinkSession Session() const override;

 private:
  TSocThread* FLink;
};
