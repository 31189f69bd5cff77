// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Options page: the client's own link settings (gbInterface) and the server's settings
// (gbServerOptions). A thin view: what the controls show and what a change sends is decided by
// TClientSettingsLogic and TServerOptionsLogic.
#include <QWidget>

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "client_settings_logic.h"
#include "masked_edit.h"
#include "server_options_logic.h"

class ILinkCommands;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;
struct TServerConfig;

class TOptionsPage : public QWidget {
  Q_OBJECT
 public:
  // clockMs times the fates of sent changes, on the link's session clock (LinkSessionClockMs
  // when none is given).
  explicit TOptionsPage(ILinkCommands* link, QWidget* parent = nullptr,
                        std::function<qint64()> clockMs = {});

  // The link's OnOptions, on the main thread: the group shows the received settings.
  void HandleOptions(const TServerConfig* config);
  // Called by the window's tick while the link is connected.
  void CommitPendingMaxZoom();
  // The tick's verdict on the server settings group, and why it is disabled (shown above it;
  // empty: nothing to say).
  void SetServerGroupEnabled(bool enabled, const QString& why = QString());
  // Fills the boxes of gbInterface from GUIConf; the window applies the stay-on-top style.
  void LoadClientSettings();
  // Runs the time-outs of the sent changes' fates and shows them; a timer calls it while any
  // is waiting or applied.
  void PollServerOptionFates();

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
  // Light, dark, or as the desktop is; applied at once.
  QLabel* lblTheme = nullptr;
  QComboBox* cbbTheme = nullptr;
  QCheckBox* chbCloseToTray = nullptr;
  QCheckBox* chbNotifications = nullptr;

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

  // Beside each control of gbServerOptions: what became of its last sent change. Hidden while
  // there is nothing to tell; the control's accessible description says the same.
  QLabel* mrkServerPort = nullptr;
  QLabel* mrkGUIPort = nullptr;
  QLabel* mrkCacheOnly = nullptr;
  QLabel* mrkAnyVer = nullptr;
  QLabel* mrkMaxZoom = nullptr;
  QLabel* mrkUpdateRoot = nullptr;
  QLabel* mrkTileCachePath = nullptr;
  QLabel* mrkFileCachePath = nullptr;
  QLabel* mrkTestTiles = nullptr;

 signals:
  void alwaysOnTopChanged(bool onTop);
  void notificationsChanged(bool on);
  // The user left the list bound box; the bound is stored already.
  void reqBufLenChanged(int reqBufLen);
  // For the status bar: the server kept its own value of a sent change. Empty when the control
  // last told of has been changed again.
  void serverOptionsMessage(const QString& text);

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
  // Markers and descriptions from the fates; a refusal found since goes to the status bar.
  void ShowFates();
  QString FateCaption(TServerOptionControl control) const;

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
  void cbbThemeChange(int index);

  TServerOptionsLogic FServerOptions;
  TClientSettingsLogic FClientSettings;
  std::vector<std::pair<QObject*, std::function<void()>>> FLeaveHandlers;
  bool FInFocusOut = false;  // a check's message box takes the focus: no second check meanwhile
  struct TFateView {
    QWidget* Control = nullptr;
    QLabel* Marker = nullptr;
  };
  std::array<TFateView, kServerOptionControlCount> FFateViews{};
  QTimer* FFateTimer = nullptr;
  std::vector<TServerOptionControl> FToldInStatus;  // the refusals the last message told of
};
