/*
 * Backs the address, port and on-top settings with conf_: each Leave method returns the typed text
 * if it passes its check, otherwise the value conf_ still holds.
 */
#include "client_settings_logic.h"

#include "config.h"
#include "utils.h"

TClientSettingsTexts TClientSettingsLogic::StartTexts() const {
  return {conf_.ServerAddr, QString::number(conf_.GUIPort), QString::number(conf_.ReqBufLen),
          conf_.OnTop};
}

QString TClientSettingsLogic::LeaveServerAddr(const QString& fieldCaption, const QString& text) {
  if (!CheckIP(fieldCaption, text)) return conf_.ServerAddr;
  conf_.ServerAddr = text;
  return text;
}

QString TClientSettingsLogic::LeaveGUIPort(const QString& fieldCaption, const QString& text) {
  if (!CheckPort(fieldCaption, text)) return QString::number(conf_.GUIPort);
  // Only the stored number is trimmed: " 8080 " is kept as 8080 but returned with its spaces.
  conf_.GUIPort = static_cast<std::uint16_t>(TextToInt(TrimText(text)).value_or(0));
  return text;
}

void TClientSettingsLogic::SetOnTop(bool onTop) { conf_.OnTop = onTop; }
