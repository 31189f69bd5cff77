// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The server settings group without its widgets: the mirror of the server's settings, the
// three flags of the group, what each control shows and what each change sends to the server.
// The page copies TServerOptionsControls to its widgets and reports user actions back here.
#include <QString>

#include <functional>
#include <vector>

#include "server_link/wire/wire_records.h"
#include "server_option_fates.h"

class ILinkCommands;

// The four text boxes of the group, and its four check boxes.
enum class TServerTextBox { ServerPort, GuiPort, TileCachePath, FileCachePath };
enum class TServerCheckBox { CacheOnly, UpdateRoot, AnyVersion, TestTiles };

inline constexpr int kMaxZoomLevel = 32;

// What the controls of the group show.
struct TServerOptionsControls {
  QString ServerPort;           // edtServerPort
  QString GuiPort;              // edtGUIPort
  bool CacheOnly = false;       // chbCacheOnly
  bool DontUpdateRoot = false;  // chbUpdateRoot ("Dont update dbRoot"): the inverse of UpdateRoot
  bool DontUpdateRootEnabled = true;
  bool AnyVersion = false;  // chbAnyVer
  int MaxZoom = 0;          // trMaxZoom position
  QString MaxZoomLabel;     // lblMaxZoom
  QString TileCachePath;    // edtTileCachePath
  QString FileCachePath;    // edtFileCachePath
  bool TestTiles = false;   // chbTestTiles
  friend bool operator==(const TServerOptionsControls&, const TServerOptionsControls&) = default;
};

// "off" for level 0, otherwise "z" and the level.
QString MaxZoomText(int level);

// What the controls show, as the fates of sent changes compare it.
TServerOptionValues ServerOptionValues(const TServerOptionsControls& controls);

class TServerOptionsLogic {
 public:
  // Commands go to link, queued whether the link is up or not. clockMs times the fates of sent
  // changes, on the link's session clock (LinkSessionClockMs when none is given).
  explicit TServerOptionsLogic(ILinkCommands* link, std::function<qint64()> clockMs = {});

  // HandleOptions: the received record replaces the mirror and every control; nothing is sent.
  void HandleOptions(const TServerConfig& config);
  void ShowServerConfig();

  // editSetChangeFlag: the user changed a text box. Keeps the control text in step with the box.
  void EditSetChangeFlag(TServerTextBox box, const QString& text);

  // editOptionChanged: a text box lost focus with boxText in it (for the port boxes, the five
  // positions of the mask, blanks included). fieldCaption names the box in a message.
  // Returns false when the value was rejected and the control was restored from the mirror.
  bool EditOptionChanged(TServerTextBox box, const QString& boxText, const QString& fieldCaption);

  // checkOptionChanged: the user clicked a check box, which now shows state.
  void CheckOptionChanged(TServerCheckBox box, bool state);

  // trMaxZoomChange: the user moved the track bar to position. Sent at the next connected tick.
  void MaxZoomChange(int position);

  // The tick's commit of a pending max-zoom change; the caller runs it only while connected.
  void CommitPendingMaxZoom();

  // btnReloadClick.
  void Reload();

  // Runs the time-outs of the sent changes' fates.
  void PollFates();
  const TServerOptionFates& Fates() const { return FFates; }
  std::vector<TServerOptionControl> TakeNewlyNotApplied() { return FFates.TakeNewlyNotApplied(); }

  const TServerConfig& ServerConfig() const { return FServerConfig; }
  const TServerOptionsControls& Controls() const { return FControls; }
  bool Updating() const { return FUpdating; }
  bool EditChanged() const { return FEditChanged; }
  bool MaxZoomPending() const { return FMaxZoomPending; }

  // Held while the page writes controls: every change handler returns at once meanwhile.
  class TUpdatingScope {
   public:
    explicit TUpdatingScope(TServerOptionsLogic& logic) : FLogic(logic), FWas(logic.FUpdating) {
      FLogic.FUpdating = true;
    }
    ~TUpdatingScope() { FLogic.FUpdating = FWas; }
    TUpdatingScope(const TUpdatingScope&) = delete;
    TUpdatingScope& operator=(const TUpdatingScope&) = delete;

   private:
    TServerOptionsLogic& FLogic;
    bool FWas;
  };

 private:
  void SendTextOption(const char* name, const QString& value);
  void SendCheckOption(const char* name, bool flag);

  ILinkCommands* FLink;
  TServerConfig FServerConfig;
  TServerOptionsControls FControls;
  TServerOptionFates FFates;
  bool FUpdating = false;
  bool FEditChanged = false;
  bool FMaxZoomPending = false;
};
