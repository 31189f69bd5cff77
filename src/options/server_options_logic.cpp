// SPDX-License-Identifier: GPL-3.0-or-later
#include "server_options_logic.h"

#include <algorithm>
#include <string_view>

#include "localization/gnugettext.h"
#include "server_link/link_commands_interface.h"
#include "utils/utils.h"

namespace {

QString PortText(std::uint16_t port) { return QString::number(port); }

QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Each option with the control that shows its value.
struct TOptionControl {
  const char* Name;
  TServerOptionControl Control;
};
// These names must match the literals passed to SendTextOption and SendCheckOption. An option
// without a row here would still go to the link, but no fate would be kept for it.
constexpr TOptionControl kOptionControls[] = {
    {"OPT_SERVERPORT", TServerOptionControl::ServerPort},
    {"OPT_GUIPORT", TServerOptionControl::GuiPort},
    {"OPT_CACHEONLY", TServerOptionControl::CacheOnly},
    {"OPT_ANYVER", TServerOptionControl::AnyVersion},
    {"OPT_MAXZOOM", TServerOptionControl::MaxZoom},
    {"OPT_UPDATEROOT", TServerOptionControl::UpdateRoot},
    {"OPT_TILE_PATH", TServerOptionControl::TileCachePath},
    {"OPT_FILE_PATH", TServerOptionControl::FileCachePath},
    {"OPT_TESTTILES", TServerOptionControl::TestTiles},
};

// An unknown name gives ControlCount, which is one past the last slot; TServerOptionFates::Sent
// ignores such a value, so the lookup needs no error path of its own.
TServerOptionControl ControlOf(const char* name) {
  for (const TOptionControl& option : kOptionControls)
    if (std::string_view(option.Name) == name) return option.Control;
  return TServerOptionControl::ControlCount;
}

}  // namespace

// Each value must have the same text form that the send methods hand to FFates.Sent, because the
// fates compare the two as strings. The UpdateRoot slot therefore holds the state of the box, not
// the flag the server is told.
TServerOptionValues ServerOptionValues(const TServerOptionsControls& c) {
  TServerOptionValues values;
  const auto set = [&values](TServerOptionControl control, const QString& value) {
    values[static_cast<std::size_t>(control)] = value;
  };
  set(TServerOptionControl::ServerPort, c.ServerPort);
  set(TServerOptionControl::GuiPort, c.GuiPort);
  set(TServerOptionControl::CacheOnly, Flag(c.CacheOnly));
  set(TServerOptionControl::AnyVersion, Flag(c.AnyVersion));
  set(TServerOptionControl::MaxZoom, QString::number(c.MaxZoom));
  set(TServerOptionControl::UpdateRoot, Flag(c.DontUpdateRoot));
  set(TServerOptionControl::TileCachePath, c.TileCachePath);
  set(TServerOptionControl::FileCachePath, c.FileCachePath);
  set(TServerOptionControl::TestTiles, Flag(c.TestTiles));
  return values;
}

QString MaxZoomText(int level) {
  return level == 0 ? Translate("off") : QStringLiteral("z%1").arg(level);
}

// The clock must be the one that stamps TLinkSession::LastOkMs, since the fates add their time-out
// to that stamp and compare the sum with this clock.
TServerOptionsLogic::TServerOptionsLogic(ILinkCommands* link, std::function<qint64()> clockMs)
    : FLink(link),
      FFates(clockMs ? std::move(clockMs) : [] { return qint64{LinkSessionClockMs()}; }) {
  FControls.MaxZoomLabel = MaxZoomText(0);
}

void TServerOptionsLogic::HandleOptions(const TServerConfig& config) {
  FServerConfig = config;
  ShowServerConfig();
  // Judged on what the controls now show: the server's values after the page's own corrections.
  FFates.Reported(ServerOptionValues(FControls), FLink->Session());
}

// Corrects the mirror as well as the controls, since c refers to FServerConfig itself. A record
// with MaxZoom 40 and AnyVersion 1 ends as MaxZoom 0, AnyVersion 0 and the label "off", and none
// of this is sent to the server.
void TServerOptionsLogic::ShowServerConfig() {
  TUpdatingScope updating(*this);
  TServerConfig& c = FServerConfig;
  FControls.ServerPort = PortText(c.ServerPort);
  FControls.GuiPort = PortText(c.GuiPort);
  FControls.CacheOnly = c.CacheOnly != 0;
  // Must come before DontUpdateRoot is worked out below: with CacheOnly set the box shows ticked
  // and disabled, whatever UpdateRoot the record carried.
  if (c.CacheOnly) c.UpdateRoot = 0;
  FControls.DontUpdateRootEnabled = c.CacheOnly == 0;
  FControls.DontUpdateRoot = c.UpdateRoot == 0;
  // The range check comes before the AnyVersion test, so that a level out of range also clears
  // AnyVersion.
  if (c.MaxZoom < 1 || c.MaxZoom > kMaxZoomLevel) c.MaxZoom = 0;
  FControls.MaxZoom = c.MaxZoom;
  if (c.MaxZoom == 0) c.AnyVersion = 0;
  FControls.MaxZoomLabel = MaxZoomText(c.MaxZoom);
  FControls.AnyVersion = c.AnyVersion != 0;
  FControls.TileCachePath = QString::fromStdString(c.TileCachePath);
  FControls.FileCachePath = QString::fromStdString(c.FileCachePath);
  FControls.TestTiles = c.TestTiles != 0;
}

// Only notes the edit and keeps the text; the mirror and the server learn of it in
// EditOptionChanged, once the box loses focus.
void TServerOptionsLogic::EditSetChangeFlag(TServerTextBox box, const QString& text) {
  if (FUpdating) return;
  FEditChanged = true;
  switch (box) {
    case TServerTextBox::ServerPort: FControls.ServerPort = text; break;
    case TServerTextBox::GuiPort: FControls.GuiPort = text; break;
    case TServerTextBox::TileCachePath: FControls.TileCachePath = text; break;
    case TServerTextBox::FileCachePath: FControls.FileCachePath = text; break;
  }
}

// Without an edit since the last check it returns true and sends nothing. An accepted text goes to
// the mirror, the control and the link; a rejected one changes only the control, which goes back
// to the mirror's value.
bool TServerOptionsLogic::EditOptionChanged(TServerTextBox box, const QString& boxText,
                                            const QString& fieldCaption) {
  if (!FEditChanged) return true;
  // Cleared before the check: its message box takes the focus, and the box must not be
  // checked a second time for that.
  FEditChanged = false;
  bool accepted = false;
  switch (box) {
    case TServerTextBox::ServerPort:
    case TServerTextBox::GuiPort: {
      const bool server = box == TServerTextBox::ServerPort;
      std::uint16_t& port = server ? FServerConfig.ServerPort : FServerConfig.GuiPort;
      QString& shown = server ? FControls.ServerPort : FControls.GuiPort;
      accepted = CheckPort(fieldCaption, boxText);
      if (accepted) {
        // The mirror takes the number without the mask's blanks, while the control and the link
        // get boxText as it was typed.
        port = static_cast<std::uint16_t>(TextToInt(TrimText(boxText)).value_or(0));
        shown = boxText;
        SendTextOption(server ? "OPT_SERVERPORT" : "OPT_GUIPORT", boxText);
      } else {
        // The mirror was not touched by the rejected text, so it still holds the last port
        // accepted here or reported by the server.
        shown = PortText(port);
      }
      break;
    }
    case TServerTextBox::TileCachePath:
    case TServerTextBox::FileCachePath: {
      const bool tile = box == TServerTextBox::TileCachePath;
      std::string& path = tile ? FServerConfig.TileCachePath : FServerConfig.FileCachePath;
      QString& shown = tile ? FControls.TileCachePath : FControls.FileCachePath;
      accepted = CheckPath(fieldCaption, boxText);
      if (accepted) {
        path = boxText.toStdString();
        shown = boxText;
        SendTextOption(tile ? "OPT_TILE_PATH" : "OPT_FILE_PATH", boxText);
      } else {
        shown = QString::fromStdString(path);
      }
      break;
    }
  }
  return accepted;
}

void TServerOptionsLogic::CheckOptionChanged(TServerCheckBox box, bool state) {
  if (FUpdating) return;
  TServerConfig& c = FServerConfig;
  switch (box) {
    // One click sends two options. Ticking sends OPT_CACHEONLY true and OPT_UPDATEROOT false, and
    // leaves the root box ticked and disabled; unticking sends the opposite pair and enables the
    // box again, unticked.
    case TServerCheckBox::CacheOnly: {
      FControls.CacheOnly = state;
      c.CacheOnly = state;
      SendCheckOption("OPT_CACHEONLY", state);
      // Keeps the change handlers quiet if writing the root box makes its widget report a change;
      // otherwise OPT_UPDATEROOT could go out twice.
      TUpdatingScope updating(*this);
      c.UpdateRoot = !state;
      FControls.DontUpdateRoot = state;
      FControls.DontUpdateRootEnabled = !state;
      SendCheckOption("OPT_UPDATEROOT", c.UpdateRoot != 0);
      break;
    }
    // The box shows the inverse of the flag: ticking it sets UpdateRoot to 0 and sends false.
    case TServerCheckBox::UpdateRoot:
      FControls.DontUpdateRoot = state;
      c.UpdateRoot = !state;
      SendCheckOption("OPT_UPDATEROOT", c.UpdateRoot != 0);
      break;
    // AnyVersion and the zoom level move together: unticking sends level 0, and ticking at level 0
    // raises it to 1. Ticking at a level already above 0, say 5, keeps that level and sends no
    // OPT_MAXZOOM.
    case TServerCheckBox::AnyVersion: {
      FControls.AnyVersion = state;
      c.AnyVersion = state;
      SendCheckOption("OPT_ANYVER", state);
      TUpdatingScope updating(*this);
      if (!state) {
        c.MaxZoom = 0;
        FControls.MaxZoom = 0;
        FControls.MaxZoomLabel = MaxZoomText(0);
        SendTextOption("OPT_MAXZOOM", QStringLiteral("0"));
      } else if (FControls.MaxZoom == 0) {
        c.MaxZoom = 1;  // the mirror follows what the server is told
        FControls.MaxZoom = 1;
        FControls.MaxZoomLabel = MaxZoomText(1);
        SendTextOption("OPT_MAXZOOM", QStringLiteral("1"));
      }
      break;
    }
    case TServerCheckBox::TestTiles:
      FControls.TestTiles = state;
      c.TestTiles = state;
      SendCheckOption("OPT_TESTTILES", state);
      break;
  }
}

// Changes the mirror and the controls but sends nothing, so several moves before the next commit
// cost one pair of commands, with the last position. Positions are held within 0 to 32, and
// position 0 also turns AnyVersion off.
void TServerOptionsLogic::MaxZoomChange(int position) {
  if (FUpdating) return;
  position = std::clamp(position, 0, kMaxZoomLevel);
  FServerConfig.AnyVersion = position > 0;
  {
    TUpdatingScope updating(*this);
    FControls.AnyVersion = position > 0;
  }
  FServerConfig.MaxZoom = position;
  FControls.MaxZoom = position;
  FControls.MaxZoomLabel = MaxZoomText(position);
  FMaxZoomPending = true;
}

// Sends the controls as they are now, not as they were when the bar moved, so a click on the
// AnyVersion box in between is respected.
void TServerOptionsLogic::CommitPendingMaxZoom() {
  if (!FMaxZoomPending) return;
  FMaxZoomPending = false;
  SendCheckOption("OPT_ANYVER", FControls.AnyVersion);
  SendTextOption("OPT_MAXZOOM", QString::number(FControls.MaxZoom));
}

// Reloaded marks the waiting changes as asked for, so the next report can refuse them, and gives
// each a fresh time-out.
void TServerOptionsLogic::Reload() {
  FLink->ClearOptionsReceived();
  FLink->RequestOptions();
  FFates.Reloaded();
}

void TServerOptionsLogic::PollFates() { FFates.Poll(FLink->Session()); }

// The link gets the text unchanged; the fate of a port gets the bare number, since a report is
// compared as PortText writes it. Sending again for the same control replaces its earlier fate.
// The session is the baseline: an OK or a connection counted beyond it is taken as coming after
// this command.
void TServerOptionsLogic::SendTextOption(const char* name, const QString& value) {
  FLink->SetTextOption(name, value.toStdString());
  const TServerOptionControl control = ControlOf(name);
  // A port box sends its five positions; the server reports the number.
  const bool port =
      control == TServerOptionControl::ServerPort || control == TServerOptionControl::GuiPort;
  FFates.Sent(control, port ? QString::number(TextToInt(TrimText(value)).value_or(0)) : value,
              FLink->Session());
}

// For OPT_UPDATEROOT with flag false the fate stores "1", the same text ServerOptionValues gives
// for the ticked box. Storing the flag itself would make an applied change look refused.
void TServerOptionsLogic::SendCheckOption(const char* name, bool flag) {
  FLink->SetCheckOption(name, flag);
  const TServerOptionControl control = ControlOf(name);
  // "Dont update dbRoot" shows the inverse of the flag.
  FFates.Sent(control, Flag(control == TServerOptionControl::UpdateRoot ? !flag : flag),
              FLink->Session());
}
