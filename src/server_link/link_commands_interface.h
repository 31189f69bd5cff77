// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the pages ask of the server link. The window hands them the real link; tests hand them
// a recorder.
#include <string>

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
