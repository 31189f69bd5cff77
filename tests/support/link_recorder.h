// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An ILinkCommands that writes down every call, one line each, in the simulator's log format,
// so unit tests and tests over a real link expect the same lines.
#include <QString>
#include <QStringList>

#include "qt_print.h"
#include "server_link/link_commands_interface.h"

class TLinkRecorder final : public ILinkCommands {
 public:
  void SetTextOption(const std::string& name, const std::string& value) override {
    Lines << QStringLiteral("SET_TEXT_OPTION %1 \"%2\"")
                 .arg(QString::fromStdString(name), QString::fromStdString(value));
  }
  void SetCheckOption(const std::string& name, bool flag) override {
    Lines << QStringLiteral("SET_CHECK_OPTION %1 %2")
                 .arg(QString::fromStdString(name))
                 .arg(flag ? 1 : 0);
  }
  void RequestOptions() override { Lines << QStringLiteral("GET_OPTIONS"); }
  void ClearOptionsReceived() override { Lines << QStringLiteral("clear OptionsReceived"); }
  void StartMonitor() override { Lines << QStringLiteral("START_MONITOR"); }
  void StopMonitor() override { Lines << QStringLiteral("STOP_MONITOR"); }
  TLinkSession Session() const override { return Link; }

  QStringList Take() {
    QStringList taken;
    taken.swap(Lines);
    return taken;
  }

  QStringList Lines;
  TLinkSession Link{true, 1, 0};  // what Session() answers: connected once, no OK yet
};
