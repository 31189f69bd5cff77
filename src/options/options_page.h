// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Options page: the client's own link settings (gbInterface) and the server's settings
// (gbServerOptions). A thin view: what the controls show and what a change sends is decided by
// TClientSettingsLogic and TServerOptionsLogic.
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

#include "client_settings_logic.h"
#include "masked_edit.h"
#include "server_options_logic.h"

class ILinkCommands;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
struct TServerConfig;

class TOptionsPage : public QWidget {
  Q_OBJECT
 public:
  explicit TOptionsPage(ILinkCommands* link, QWidget* parent = nullptr);

  // The link's OnOptions, on the main thread: the group shows the received settings.
  void HandleOptions(const TServerConfig* config);
  // Called by the window's tick while the link is connected.
  void CommitPendingMaxZoom();
  // The tick's verdict on the server settings group, and why it is disabled (shown above it;
  // empty: nothing to say).
  void SetServerGroupEnabled(bool enabled, const QString& why = QString());
  // Fills the four boxes of gbInterface from GUIConf; the window applies the stay-on-top style.
  void LoadClientSettings();

  const TServerOptionsLogic& ServerOptions() const { return FServerOptions; }

  // The groups scroll where the window is lower than they are.
  QScrollArea* sbxOptions = nullptr;

  // gbInterface
  QGroupBox* gbInterface = nullptr;
  QLabel* Label26 = nullptr;
  QLineEdit* edtGUIServerAddr = nullptr;
  QLabel* Label27 = nullptr;
  TMaskedEdit* edtServerGUIPort = nullptr;
  QLabel* lblOptReqBufLen = nullptr;
  QLineEdit* edtOptReqBufLen = nullptr;
  QCheckBox* chbAlwaysOnTop = nullptr;

  // Outside the server group, so that it stays readable while the group is disabled.
  QLabel* lblServerOptionsState = nullptr;

  // gbServerOptions
  QGroupBox* gbServerOptions = nullptr;
  QLabel* lblConnection = nullptr;
  QLabel* lblRetrievingData = nullptr;
  QLabel* lblCache = nullptr;
  QPushButton* btnReload = nullptr;
  QLabel* Label11 = nullptr;
  TMaskedEdit* edtServerPort = nullptr;
  QLabel* Label15 = nullptr;
  TMaskedEdit* edtGUIPort = nullptr;
  QLabel* Label28 = nullptr;
  QCheckBox* chbCacheOnly = nullptr;
  QCheckBox* chbAnyVer = nullptr;
  QLabel* Label21 = nullptr;
  QSlider* trMaxZoom = nullptr;
  QLabel* lblMaxZoom = nullptr;
  QCheckBox* chbUpdateRoot = nullptr;
  QLabel* Label23 = nullptr;
  QLineEdit* edtTileCachePath = nullptr;
  QLabel* Label24 = nullptr;
  QLineEdit* edtFileCachePath = nullptr;
  QCheckBox* chbTestTiles = nullptr;

 signals:
  void alwaysOnTopChanged(bool onTop);
  // The user left the list bound box; the bound is stored already.
  void reqBufLenChanged(int reqBufLen);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildInterfaceGroup();
  void BuildServerGroup();
  void SetTabOrder();
  void ApplyFonts();
  void ConnectHandlers();
  // Runs onLeave whenever the user leaves the box.
  void OnFocusOut(QWidget* box, std::function<void()> onLeave);
  void SetServerAddrText(const QString& text);

  // Writes to the widgets what the logic changed since before (everything when all is set),
  // with FUpdating held so that no handler reacts.
  void ShowControls(const TServerOptionsControls& before, bool all);

  // Handlers, named as in the form. Each control is bound to its option once, when the handlers
  // are connected.
  void edtGUITextOptionChanged(QObject* sender);
  void edtReqBufLenExit();
  void editSetChangeFlag(QLineEdit* box, TServerTextBox option);
  void editOptionChanged(QLineEdit* box, TServerTextBox option, QLabel* caption);
  void checkOptionChanged(QCheckBox* box, TServerCheckBox option);
  void trMaxZoomChange(int position);
  void btnReloadClick();
  void chbAlwaysOnTopClick(bool checked);

  TServerOptionsLogic FServerOptions;
  TClientSettingsLogic FClientSettings;
  std::vector<std::pair<QObject*, std::function<void()>>> FLeaveHandlers;
  bool FInFocusOut = false;  // a check's message box takes the focus: no second check meanwhile
};
