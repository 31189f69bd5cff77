// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The client's own link settings on the Options page, without widgets: what the boxes show at
// start, and what leaving a box does to the settings record. Nothing here reaches the server:
// the running link keeps the address and port it was created with.
#include <QString>

struct TGUIConf;

// What the boxes of the group show at start.
struct TClientSettingsTexts {
  QString ServerAddr;
  QString GUIPort;
  QString ReqBufLen;
  bool OnTop = false;
  bool CloseToTray = false;
  bool Notifications = true;
};

class TClientSettingsLogic {
 public:
  explicit TClientSettingsLogic(TGUIConf& conf) : FConf(conf) {}

  TClientSettingsTexts StartTexts() const;

  // Leaving the address box with text in it. Returns what the box must show: the text as typed
  // when accepted (and stored untrimmed), the last accepted address when rejected.
  QString LeaveServerAddr(const QString& fieldCaption, const QString& text);

  // Leaving the port box. Accepted: the record takes the number and the box keeps its text.
  // Rejected: the box shows the stored port in decimal again.
  QString LeaveGUIPort(const QString& fieldCaption, const QString& text);

  // Leaving the list bound box: the text trimmed and read as a number, 100 when it is none or
  // smaller, becomes the stored bound, which is returned. The box keeps its text.
  int LeaveReqBufLen(const QString& text);

  void SetOnTop(bool onTop);
  void SetCloseToTray(bool closeToTray);
  void SetNotifications(bool notifications);

  // The smallest bound the user can set; a stored one is used as it was stored.
  static constexpr int kMinReqBufLen = 100;

 private:
  TGUIConf& FConf;
};
