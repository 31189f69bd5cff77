// SPDX-License-Identifier: GPL-3.0-or-later
#include "soc_thread_commands.h"

#include "soc_thread.h"

// Passes the pages' requests on to the link thread object. Commands are only queued, so returning
// says nothing about the server's answer; the flag reset and the session query act at once on
// atomics.
void TSocThreadCommands::SetTextOption(const std::string& name, const std::string& value) {
  FLink->SetTextOption(name, value);
}
void TSocThreadCommands::SetCheckOption(const std::string& name, bool flag) {
  FLink->SetCheckOption(name, flag);
}
void TSocThreadCommands::RequestOptions() { FLink->RequestOptions(); }
// Clear before requesting: cleared afterwards, it could erase the flag that the new answer has
// just set.
void TSocThreadCommands::ClearOptionsReceived() { FLink->OptionsReceived = false; }
void TSocThreadCommands::StartMonitor() { FLink->StartMonitor(); }
void TSocThreadCommands::StopMonitor() { FLink->StopMonitor(); }
TLinkSession TSocThreadCommands::Session() const {
  const TLinkCounters counters = FLink->Counters();
  return {FLink->IsConnected(), counters.Connects, counters.Oks, counters.LastOkMs};
}
