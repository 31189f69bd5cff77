// SPDX-License-Identifier: GPL-3.0-or-later
#include "client_settings_logic.h"

#include "config/config.h"
#include "utils/utils.h"

// Carries values between the option boxes and the settings record, which is held by reference and
// so changes at once for its other users. Address and port are written only after their check
// passes, the list bound on each call.
TClientSettingsTexts TClientSettingsLogic::StartTexts() const {
  return {FConf.ServerAddr,
          QString::number(FConf.GUIPort),
          QString::number(FConf.ReqBufLen),
          FConf.OnTop,
          FConf.CloseToTray,
          FConf.Notifications};
}

QString TClientSettingsLogic::LeaveServerAddr(const QString& fieldCaption, const QString& text) {
  if (!CheckIP(fieldCaption, text)) return FConf.ServerAddr;
  FConf.ServerAddr = text;
  return text;
}

QString TClientSettingsLogic::LeaveGUIPort(const QString& fieldCaption, const QString& text) {
  if (!CheckPort(fieldCaption, text)) return QString::number(FConf.GUIPort);
  // The record gets the number from the trimmed text, while the box gets its text back untouched.
  FConf.GUIPort = static_cast<std::uint16_t>(TextToInt(TrimText(text)).value_or(0));
  return text;
}

int TClientSettingsLogic::LeaveReqBufLen(const QString& text) {
  // Unreadable text and 50 both store 100, 250 stays 250; no upper limit applies here.
  int n = TextToInt(TrimText(text)).value_or(kMinReqBufLen);
  if (n < kMinReqBufLen) n = kMinReqBufLen;
  FConf.ReqBufLen = n;
  return n;
}

void TClientSettingsLogic::SetOnTop(bool onTop) { FConf.OnTop = onTop; }

void TClientSettingsLogic::SetCloseToTray(bool closeToTray) { FConf.CloseToTray = closeToTray; }

void TClientSettingsLogic::SetNotifications(bool notifications) {
  FConf.Notifications = notifications;
}
