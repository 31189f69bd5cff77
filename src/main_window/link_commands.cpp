/*
 * Forwards each ILinkCommands call to the TSocThread given at construction, which is not owned
 * here and so must outlive this object.
 */
#include "link_commands.h"

#include "soc_thread.h"

void TSocThreadCommands::SetTextOption(const std::string& name, const std::string& value) {
  link_->SetTextOption(name, value);
}
void TSocThreadCommands::SetCheckOption(const std::string& name, bool flag) {
  link_->SetCheckOption(name, flag);
}
void TSocThreadCommands::RequestOptions() { link_->RequestOptions(); }
// Lowers the link's flag directly; nothing is sent from here.
void TSocThreadCommands::ClearOptionsReceived() { link_->OptionsReceived = false; }
void TSocThreadCommands::StartMonitor() { link_->StartMonitor(); }
void TSocThreadCommands::StopMonitor() { link_->StopMonitor(); }
