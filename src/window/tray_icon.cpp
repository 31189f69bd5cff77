// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray_icon.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "localization/gnugettext.h"
#include "monitor/monitor_page.h"
#include "resources/resources.h"

namespace {

// Draws the program's icon with a state badge and ties it to a tray menu. Update repaints the icon
// when the link state differs from the stored one, going through TrayBadgeIcon and TrayBadgeImage
// to the colour and the mark. Clicks go the other way: ToggleWindow and ToggleList read the
// present state from the window and the monitor page, act on it, and refresh the menu texts. The
// check for a tray goes through a replaceable function pointer, which starts out as this function.
bool DesktopHasTray() { return QSystemTrayIcon::isSystemTrayAvailable(); }

// Returns a reference to the one stored pointer, so that SetTrayAvailableFunc can swap it in
// place.
TTrayAvailableFunc& TrayAvailableFunc() {
  static TTrayAvailableFunc func = &DesktopHasTray;
  return func;
}

QColor BadgeColor(TTrayLinkState state) {
  switch (state) {
    case TTrayLinkState::Connected: return QColor(0x2e, 0x7d, 0x32);
    case TTrayLinkState::Connecting: return QColor(0xf9, 0xa8, 0x25);
    case TTrayLinkState::NotAnswering: return QColor(0xc6, 0x28, 0x28);
  }
  return Qt::gray;
}

// Each state has its own mark as well as its colour: a tick, three dots, a cross.
void PaintBadgeMark(QPainter& painter, TTrayLinkState state, const QRectF& badge) {
  // Maps fractions of the badge to pixels, so the marks scale with it. At size 32 the inner badge
  // starts at 17.6 and is 12.8 wide, so x = 0.28 lands near 21.2.
  const auto at = [&badge](qreal x, qreal y) {
    return QPointF(badge.left() + x * badge.width(), badge.top() + y * badge.height());
  };
  QPen pen(Qt::white, std::max(1.0, badge.width() / 7), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  switch (state) {
    case TTrayLinkState::Connected: {
      const QPointF tick[] = {at(0.28, 0.52), at(0.44, 0.68), at(0.72, 0.34)};
      painter.drawPolyline(tick, 3);
      break;
    }
    case TTrayLinkState::Connecting:
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::white);
      for (qreal x : {0.28, 0.5, 0.72})
        painter.drawEllipse(at(x, 0.5), badge.width() * 0.08, badge.width() * 0.08);
      break;
    case TTrayLinkState::NotAnswering:
      painter.drawLine(at(0.34, 0.34), at(0.66, 0.66));
      painter.drawLine(at(0.66, 0.34), at(0.34, 0.66));
      break;
  }
}

}  // namespace

bool TrayAvailable() { return TrayAvailableFunc()(); }

TTrayAvailableFunc SetTrayAvailableFunc(TTrayAvailableFunc func) {
  // Null restores the desktop's own answer, so the stored pointer can be called without a check.
  return std::exchange(TrayAvailableFunc(), func != nullptr ? func : &DesktopHasTray);
}

QImage TrayBadgeImage(TTrayLinkState state, int size) {
  // The icon below is loaded from a resource path, so the resources have to be registered first.
  InitResources();
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QIcon(QStringLiteral(":/icons/vantoview.svg")).paint(&painter, QRect(0, 0, size, size));
  // A white ring keeps the badge apart from the icon and from any tray's background.
  const qreal diameter = size * 0.5;
  const QRectF badge(size - diameter, size - diameter, diameter, diameter);
  // Never thinner than one pixel: size 16 would give 0.8 and gets 1, while size 32 gets 1.6.
  const qreal ring = std::max(1.0, size / 20.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawEllipse(badge);
  painter.setBrush(BadgeColor(state));
  const QRectF inner = badge.adjusted(ring, ring, -ring, -ring);
  painter.drawEllipse(inner);
  PaintBadgeMark(painter, state, inner);
  return image;
}

// Paints each size afresh instead of scaling one image, so the ring and the mark keep their
// minimum widths in small trays.
QIcon TrayBadgeIcon(TTrayLinkState state) {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64})
    icon.addPixmap(QPixmap::fromImage(TrayBadgeImage(state, size)));
  return icon;
}

// Does not show the icon; Show does that. window and monitor are kept as plain pointers and must
// outlive this object's use of them. Either callback may be empty, and its action then does
// nothing.
TTrayIcon::TTrayIcon(QWidget* window, TMonitorPage* monitor, std::function<void()> bringToFront,
                     std::function<void()> quit)
    : FWindow(window), FMonitor(monitor), FBringToFront(std::move(bringToFront)) {
  FMenu = std::make_unique<QMenu>();
  pmTray = FMenu.get();
  pmTray->setObjectName(QStringLiteral("pmTray"));
  pmTray->setAccessibleName(Translate("Vantoview in the tray"));
  miShowWindow = pmTray->addAction(QString());
  miShowWindow->setObjectName(QStringLiteral("miShowWindow"));
  miPauseList = pmTray->addAction(QString());
  miPauseList->setObjectName(QStringLiteral("miPauseList"));
  pmTray->addSeparator();
  miQuit = pmTray->addAction(Translate("Quit"));
  miQuit->setObjectName(QStringLiteral("miQuit"));

  FIcon = std::make_unique<QSystemTrayIcon>();
  TrayIcon = FIcon.get();
  TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
  TrayIcon->setContextMenu(pmTray);
  // FState is still empty here and so differs from any state, which makes this first call set an
  // icon.
  Update(TTrayLinkState::Connecting, QString());
  UpdateMenu();

  // The connections use TrayIcon as context, so they end with the icon and no lambda runs on a
  // destroyed TTrayIcon.
  QObject::connect(pmTray, &QMenu::aboutToShow, TrayIcon, [this] { UpdateMenu(); });
  QObject::connect(miShowWindow, &QAction::triggered, TrayIcon, [this] { ToggleWindow(); });
  QObject::connect(miPauseList, &QAction::triggered, TrayIcon, [this] { ToggleList(); });
  QObject::connect(miQuit, &QAction::triggered, TrayIcon, [quit = std::move(quit)] {
    if (quit) quit();
  });
  QObject::connect(TrayIcon, &QSystemTrayIcon::activated, TrayIcon,
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     // Other reasons, such as a double click or opening the context menu, do not
                     // toggle the window.
                     if (reason == QSystemTrayIcon::Trigger) ToggleWindow();
                   });
}

// Defined here because the unique_ptr members need the full QMenu and QSystemTrayIcon types to
// delete them.
TTrayIcon::~TTrayIcon() = default;

void TTrayIcon::Show() { TrayIcon->show(); }

bool TTrayIcon::IsShown() const { return TrayIcon->isVisible(); }

void TTrayIcon::Update(TTrayLinkState state, const QString& toolTip) {
  if (FState != state) {
    FState = state;
    TrayIcon->setIcon(TrayBadgeIcon(state));
  }
  if (TrayIcon->toolTip() != toolTip) TrayIcon->setToolTip(toolTip);
}

// A minimized window counts as hidden, so the next toggle brings it forward instead of hiding it.
bool TTrayIcon::WindowShown() const { return FWindow->isVisible() && !FWindow->isMinimized(); }

// The Start button's checked state is the only record of whether the list runs; no copy is kept
// here that could go stale.
bool TTrayIcon::ListRunning() const { return FMonitor->sbUrlStart->isChecked(); }

void TTrayIcon::UpdateMenu() {
  miShowWindow->setText(WindowShown() ? Translate("Hide window") : Translate("Show window"));
  miPauseList->setText(ListRunning() ? Translate("Pause list") : Translate("Start list"));
}

void TTrayIcon::ToggleWindow() {
  if (WindowShown())
    FWindow->hide();
  else if (FBringToFront)
    FBringToFront();
  UpdateMenu();
}

void TTrayIcon::ToggleList() {
  (ListRunning() ? FMonitor->sbURLPause : FMonitor->sbUrlStart)->click();
  UpdateMenu();
}
