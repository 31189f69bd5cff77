// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The icon in the desktop's tray: the program's icon with a badge for the link's state, a tool
// tip, and a menu to show or hide the window, pause or start the list, and quit. A thin view: the
// state and the texts come from tray_status.
#include <QIcon>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "tray_status.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;
class TMonitorPage;

// Whether the desktop has a tray. Tests answer in the desktop's place.
using TTrayAvailableFunc = bool (*)();
bool TrayAvailable();
TTrayAvailableFunc SetTrayAvailableFunc(TTrayAvailableFunc func);  // returns the one before

// The program's icon, size pixels square, with the state's badge in its lower right quarter.
QImage TrayBadgeImage(TTrayLinkState state, int size);
QIcon TrayBadgeIcon(TTrayLinkState state);

class TTrayIcon {
 public:
  // The menu hides window or calls bringToFront, presses the Start and Pause buttons of monitor
  // (so that the list's own commands go out), and calls quit.
  TTrayIcon(QWidget* window, TMonitorPage* monitor, std::function<void()> bringToFront,
            std::function<void()> quit);
  ~TTrayIcon();
  TTrayIcon(const TTrayIcon&) = delete;
  TTrayIcon& operator=(const TTrayIcon&) = delete;

  void Show();
  bool IsShown() const;
  // Once a tick: a new badge when the state changed, the tool tip when its text did.
  void Update(TTrayLinkState state, const QString& toolTip);
  std::optional<TTrayLinkState> State() const { return FState; }
  // The menu's texts for the window and the list as they are now; runs before each opening.
  void UpdateMenu();
  // The menu's first item, and a click on the icon.
  void ToggleWindow();
  void ToggleList();

  QSystemTrayIcon* TrayIcon = nullptr;
  QMenu* pmTray = nullptr;
  QAction* miShowWindow = nullptr;
  QAction* miPauseList = nullptr;
  QAction* miQuit = nullptr;

 private:
  bool WindowShown() const;
  bool ListRunning() const;

  QWidget* FWindow;
  TMonitorPage* FMonitor;
  std::function<void()> FBringToFront;
  std::unique_ptr<QMenu> FMenu;  // outlives the icon that shows it
  std::unique_ptr<QSystemTrayIcon> FIcon;
  std::optional<TTrayLinkState> FState;
};
