// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "config/config.h"
#include "desktop_notifier.h"
#include "language_ui/language_chooser.h"
#include "language_ui/translate_component.h"
#include "live/live_feed.h"
#include "localization/gnugettext.h"
#include "metrics/metrics_feed.h"
#include "monitor/filter_bar.h"
#include "monitor/monitor_page.h"
#include "monitor/url_list_model.h"
#include "monitor/url_row_rules.h"
#include "options/options_page.h"
#include "outage_notices.h"
#include "resources/resources.h"
#include "server_link/soc_thread.h"
#include "server_link/soc_thread_commands.h"
#include "theme/theme_rules.h"
#include "tiles/tile_address.h"
#include "tiles/tile_stats.h"
#include "tiles/tile_texts.h"
#include "tiles/tiles_page.h"
#include "traffic/traffic_page.h"
#include "tray_icon.h"
#include "utils/utils.h"

namespace {

QFont FormFont() {
  // Tahoma at 12 px where the system has it; otherwise the closest sans font.
  // Liberation Sans keeps close to Tahoma's narrow figures, so the design's column widths hold.
  QFont font(QStringLiteral("Tahoma"));
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(12);
  return font;
}

void ColourLinkBar(QWidget* bar, bool lost) {
  const TRowColors colors = LinkBarColors(lost, DarkThemeInUse());
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, colors.Background);
  palette.setColor(QPalette::WindowText, colors.Text);
  bar->setPalette(palette);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : TForm1(TRunOptions(), parent) {}

TForm1::TForm1(const TRunOptions& run, QWidget* parent)
    : QMainWindow(parent),
      FServerAddr(run.ServerAddr.value_or(GUIConf.ServerAddr)),
      FServerPort(run.ServerPort.value_or(GUIConf.GUIPort)) {
  // Every caption is built in English and translated by the one pass below, once the stored
  // language is in use.
  ApplyStoredLanguage();
  ApplyTheme(GUIConf.Theme);
  // Qt tells a new palette to windows through their native window, which this one does not have
  // yet: it asks for it itself, and the widgets made below inherit it.
  QEvent paletteChange(QEvent::ApplicationPaletteChange);
  QCoreApplication::sendEvent(this, &paletteChange);
  BuildForm();
  TranslateComponent(this);
  FormCreate();
  StartMetrics(run);
}

std::uint16_t TForm1::MetricsPort() const { return FMetrics ? FMetrics->Port() : 0; }

void TForm1::StartMetrics(const TRunOptions& run) {
  if (!run.Metrics) return;
  std::string error;
  FMetrics = TMetricsFeed::Start(*FLiveFeed, run.Metrics->Address.toStdString(), run.Metrics->Port,
                                 run.MetricsHosts, &TileZoomOf, &error);
  if (!FMetrics)
    ShowMessageBox(Translate("The metrics cannot be served at %1:%2: %3")
                       .arg(run.Metrics->Address)
                       .arg(run.Metrics->Port)
                       .arg(QString::fromStdString(error)),
                   Translate("Metrics"));
}

void TForm1::BuildForm() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(DesignCaption());
  InitResources();
  setWindowIcon(QIcon(QStringLiteral(":/icons/vantoview.svg")));
  setFont(FormFont());
  resize(kDesignClientWidth, kDesignClientHeight);

  LinkThread = new TSocThread(this, FServerAddr.toStdString(), FServerPort);
  FLinkCommands = std::make_unique<TSocThreadCommands>(LinkThread);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  tsMonitor = new TMonitorPage(FLinkCommands.get(), PageControl1);
  tsOptions = new TOptionsPage(FLinkCommands.get(), PageControl1);
  FLiveFeed = std::make_unique<TLiveFeed>();
  FLiveFeed->AddBatchHandler([this](const TUrlData* events, std::size_t count, qint64) {
    tsMonitor->HandleUrlDataBatch(events, count);
  });
  FLiveFeed->AddLinkListener([this](const TLinkChange& change) {
    if (!change.Up) tsMonitor->Model()->NoteLinkLost();
  });
  tsTraffic = new TTrafficPage(
      &FLiveFeed->Traffic(), [this] { return FLiveFeed->Now(); }, PageControl1);
  PageControl1->addTab(tsMonitor, N_("Monitor"));
  PageControl1->addTab(tsOptions, N_("Options"));
  tsTiles = new TTilesPage(&FLiveFeed->CountTiles(), PageControl1);
  PageControl1->addTab(tsTraffic, N_("Traffic"));
  PageControl1->addTab(tsTiles, N_("Tiles"));
  // The bar about the link above the pages, across the whole window.
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("pnlClient"));
  BuildLinkBar();
  auto* clientLayout = new QVBoxLayout(client);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  clientLayout->setSpacing(0);
  clientLayout->addWidget(pnlLinkLost);
  clientLayout->addWidget(PageControl1, 1);
  setCentralWidget(client);

  auto* bar = new QStatusBar(this);
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(true);
  for (int i = 0; i < kStatusPanelCount; ++i) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setTextFormat(Qt::PlainText);
    // The design widths, grown only where a wider font would cut the text.
    panel->setMinimumWidth(kStatusPanelWidths[i]);
    panel->setAlignment((i == kStatusPanelCount - 1 ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    bar->addWidget(panel);
    StatusPanels[i] = panel;
  }
  setStatusBar(bar);
  connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& message) {
    if (message.isEmpty()) bar->setToolTip(QString());
  });

  connect(tsOptions, &TOptionsPage::alwaysOnTopChanged, this, &TForm1::ApplyStayOnTop);
  connect(tsOptions, &TOptionsPage::reqBufLenChanged, tsMonitor, &TMonitorPage::ApplyReqBufLen);
  connect(tsMonitor, &TMonitorPage::exported, this, &TForm1::ShowExported);
  connect(tsTiles, &TTilesPage::filterTermChosen, this, &TForm1::ShowTileTermInMonitor);
  // Clearing the list (its button or Ctrl+L) starts the tile counts afresh too.
  connect(tsMonitor->sbURLClear, &QToolButton::clicked, this,
          [this] { FLiveFeed->CountTiles().Clear(); });
  // A refusal taken back clears only its own message, not an export's that came after it.
  connect(tsOptions, &TOptionsPage::serverOptionsMessage, bar,
          [bar, shown = QString()](const QString& text) mutable {
            if (!text.isEmpty()) {
              shown = text;
              bar->showMessage(text, kFateMessageMs);
            } else if (!shown.isEmpty() && bar->currentMessage() == shown) {
              bar->clearMessage();
            }
          });
  ConnectLanguageChooser(tsMonitor->cbbLang);
  // Ctrl+Tab switches pages from any control, the grid and the edit boxes included.
  const auto cyclePages = [this](int step) {
    const int count = PageControl1->count();
    PageControl1->setCurrentIndex((PageControl1->currentIndex() + step + count) % count);
  };
  auto* nextPage = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
  connect(nextPage, &QShortcut::activated, this, [cyclePages] { cyclePages(1); });
  auto* previousPage = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
  connect(previousPage, &QShortcut::activated, this, [cyclePages] { cyclePages(-1); });
  auto* keys = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(keys, &QShortcut::activated, this, &TForm1::ShowKeyboardShortcuts);
  // The grid gets its final width only after the window's layout has run.
  tsMonitor->URLGrid->installEventFilter(this);
}

void TForm1::BuildLinkBar() {
  pnlLinkLost = new QFrame(this);
  pnlLinkLost->setObjectName(QStringLiteral("pnlLinkLost"));
  pnlLinkLost->setAccessibleName(N_("Connection to Vantorix"));
  pnlLinkLost->setFrameShape(QFrame::StyledPanel);
  pnlLinkLost->setAutoFillBackground(true);
  pnlLinkLost->installEventFilter(this);
  imgLinkLost = new QLabel(pnlLinkLost);
  imgLinkLost->setObjectName(QStringLiteral("imgLinkLost"));
  lblLinkLost = new QLabel(pnlLinkLost);
  lblLinkLost->setObjectName(QStringLiteral("lblLinkLost"));
  lblLinkLost->setTextFormat(Qt::PlainText);
  lblLinkLost->setWordWrap(true);
  auto* row = new QHBoxLayout(pnlLinkLost);
  row->setContentsMargins(6, 3, 6, 3);
  row->addWidget(imgLinkLost);
  row->addWidget(lblLinkLost, 1);
  pnlLinkLost->setVisible(false);
}

void TForm1::FormCreate() {
  PollTimer = new QTimer(this);
  PollTimer->setObjectName(QStringLiteral("PollTimer"));
  PollTimer->setInterval(1000);
  PollTimer->setSingleShot(true);  // restarted at the end of every tick: ticks never pile up
  connect(PollTimer, &QTimer::timeout, this, &TForm1::PollTick);

  tsOptions->LoadClientSettings();
  StartTrayAndNotices();

  // Told now, while something can be done about it, not only by the failed save at the end.
  if (const QString problem = GUIConfWriteProblem(GUIConfFilePath()); !problem.isEmpty())
    StatusPanels[kStatusPanelCount - 1]->setToolTip(Qt::convertFromPlainText(
        Translate("The settings cannot be saved to %1: %2")
            .arg(QFileInfo(GUIConfFilePath()).absoluteFilePath(), problem)));

  if (GUIConf.Width != 0 && GUIConf.Height != 0) {
    // A file from another machine, or a screen since unplugged, must not leave the window
    // huge or out of sight.
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect fitted = FitStoredGeometry(
        QRect(GUIConf.Left, GUIConf.Top, GUIConf.Width, GUIConf.Height), screens,
        primary != nullptr ? primary->availableGeometry() : QRect(),
        MinimumWindowSize(primary != nullptr ? primary->availableGeometry() : QRect()));
    move(fitted.topLeft());
    resize(fitted.size());
  }
  if (GUIConf.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
  if (GUIConf.OnTop) ApplyStayOnTop(true);

  tsMonitor->ApplyStoredColumnWidths(GUIConf.ColumnWidths);

  tsMonitor->SetHintOptions(GUIConf.ShowUrlHint, GUIConf.ShowFileNameHint);
  tsMonitor->LoadMonitorSettings();
  tsTiles->LoadTileSettings();

  // The URL data of one read arrive together: the list takes them in one step.
  LinkThread->OnUrlDataBatch = [this](TSocThread*, const TUrlData* events, std::size_t count) {
    HandleUrlDataBatch(events, count);
  };
  LinkThread->OnOptions = [this](TSocThread*, const TServerConfig* config) {
    HandleOptions(config);
  };
  LinkThread->OnVersion = [this](TSocThread*) { HandleVersion(); };

  UpdateStatusBar();
  PageControl1->setCurrentIndex(0);
  PollTimer->start();
  LinkThread->start();
}

TForm1::~TForm1() {
  FormDestroy();
  // The link may be waiting for this thread in a hand-off; Stop() releases it, then joins.
  LinkThread->Stop();
  delete LinkThread;
  LinkThread = nullptr;
}

void TForm1::FormDestroy() {
  PollTimer->stop();
  // Top and Left are the frame's corner, Width and Height the client size: the pair that
  // move() and resize() take back at the next start. A maximized window keeps its normal place.
  const QRect normal = isMaximized() ? normalGeometry() : geometry();
  const QPoint topLeft = normal.topLeft() - (geometry().topLeft() - pos());
  GUIConf.Top = topLeft.y();
  GUIConf.Left = topLeft.x();
  GUIConf.Width = normal.width();
  GUIConf.Height = normal.height();
  GUIConf.Maximized = isMaximized();
  GUIConf.OnTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  GUIConf.ColumnWidths = tsMonitor->StoredColumnWidths();
  tsMonitor->StoreMonitorSettings();
  tsTiles->StoreTileSettings();
}

void TForm1::ApplyStayOnTop(bool onTop) {
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (visible) show();  // changing the flags hides a shown window
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == tsMonitor->URLGrid) FormResize();
  // The bar keeps colours of its own: they follow the theme by hand.
  if (event->type() == QEvent::ApplicationPaletteChange && watched == pnlLinkLost &&
      FLinkBarKind != TLinkBarKind::Hidden)
    ColourLinkBar(pnlLinkLost, FLinkBarKind == TLinkBarKind::Lost);
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormResize() { tsMonitor->FitUrlColumn(); }

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  ApplyMinimumSize();
  // The window manager adds its frame after the first show; measure it once more then.
  QTimer::singleShot(0, this, &TForm1::ApplyMinimumSize);
  FormShow();
}

void TForm1::ApplyMinimumSize() {
  // The limit is for the whole window, frame included; Qt's minimum is the client size.
  const QSize frame = frameGeometry().size() - geometry().size();
  const QScreen* where = screen();
  const QSize outer = MinimumWindowSize(where != nullptr ? where->availableGeometry() : QRect());
  setMinimumSize(std::max(0, outer.width() - frame.width()),
                 std::max(0, outer.height() - frame.height()));
}

// The first show only: showing the window again (after a restore, or a change of the stay-on-top
// style) must not put back the running language over the user's pick for the next start.
void TForm1::FormShow() {
  if (FShown) return;
  FShown = true;
  FillLanguageChooser(tsMonitor->cbbLang);
}

void TForm1::PollTick() {
  PollTimer->stop();
  TLinkSnapshot link;
  link.Connected = LinkThread->IsConnected();
  link.VersionReceived = LinkThread->VersionReceived;
  link.MonitorStarted = LinkThread->MonitorStarted;
  link.OptionsReceived = LinkThread->OptionsReceived;
  const TTickPlan plan = PlanPollTick(link);
  if (plan.RequestStat) LinkThread->RequestStat();
  if (plan.RequestVersion) LinkThread->RequestVersion();
  if (plan.StartMonitor) LinkThread->StartMonitor();
  if (plan.RequestOptions) LinkThread->RequestOptions();
  if (plan.CommitMaxZoom) tsOptions->CommitPendingMaxZoom();
  if (plan.ClearVersion) LinkThread->VersionReceived = false;
  if (plan.ResetCaption && windowTitle() != DesignCaption()) setWindowTitle(DesignCaption());
  UpdateStatusBar();
  // One read of the counters and their number: a STAT between two reads would count twice.
  const TServerStatSnapshot stat = GetServerStatSnapshot();
  FLiveFeed->HandleTick(LinkThread->IsConnected(), stat.Seq, stat.Stat);
  UpdateLinkBar();
  const bool connected = LinkThread->IsConnected();
  const bool optionsReceived = LinkThread->OptionsReceived;
  tsOptions->SetServerGroupEnabled(ServerGroupEnabled(connected, optionsReceived),
                                   ServerGroupNote(connected, optionsReceived));
  PollTimer->start();
}

void TForm1::UpdateLinkBar() {
  const TLinkTimeline& link = FLiveFeed->Link();
  const TLinkBar bar =
      LinkBarFor(link.Up, link.EverUp, FLiveFeed->Now() - link.SinceMs, FServerAddr, FServerPort);
  if (bar.Kind != FLinkBarKind) {
    FLinkBarKind = bar.Kind;
    if (bar.Kind != TLinkBarKind::Hidden) {
      // Lost: the colours of a failed request; connecting: those of one still running.
      const bool lost = bar.Kind == TLinkBarKind::Lost;
      ColourLinkBar(pnlLinkLost, lost);
      const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
      imgLinkLost->setPixmap(
          style()
              ->standardIcon(lost ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation)
              .pixmap(icon, icon));
    }
    pnlLinkLost->setVisible(bar.Kind != TLinkBarKind::Hidden);
  }
  if (lblLinkLost->text() != bar.Text) {
    lblLinkLost->setText(bar.Text);
    pnlLinkLost->setAccessibleDescription(bar.Text);
  }
}

void TForm1::ShowExported(qsizetype rows, const QString& path) {
  // The whole path in the hint for as long as the note stays.
  statusBar()->showMessage(ExportSavedText(rows, path, QDir::homePath()), kExportNoteMs);
  statusBar()->setToolTip(Qt::convertFromPlainText(QDir::toNativeSeparators(path)));
}

void TForm1::UpdateStatusBar() {
  const TStatusTexts texts = StatusBarTexts(LinkThread->IsConnected(), LinkThread->StatReceived,
                                            GetServerStat(), FServerAddr, FServerPort);
  statusBar()->setUpdatesEnabled(false);
  for (int i = 0; i < kStatusPanelCount; ++i)
    if (StatusPanels[i]->text() != texts[i]) StatusPanels[i]->setText(texts[i]);
  statusBar()->setUpdatesEnabled(true);
}

void TForm1::HandleVersion() {
  const QString version = QString::fromStdString(ServerVersion);
  setWindowTitle(VersionCaption(version));
  LinkThread->VersionReceived = true;
  FLiveFeed->HandleVersion(version);
}

void TForm1::HandleUrlDataBatch(const TUrlData* events, std::size_t count) {
  FLiveFeed->HandleUrlDataBatch(events, count);
}

void TForm1::HandleOptions(const TServerConfig* config) {
  if (config == nullptr) return;
  tsOptions->HandleOptions(config);
  FLiveFeed->HandleOptions(*config);
  // "Any version up to z N": only while the server has it on.
  tsTiles->SetMaxZoom(config->AnyVersion != 0 ? config->MaxZoom : 0);
}

void TForm1::ShowTileTermInMonitor(const QString& term) {
  QLineEdit* filter = tsMonitor->FilterBar->edtFilter;
  filter->setText(PutTermInFilter(filter->text(), term));
  tsMonitor->FilterBar->ReportTyping();  // a click, not typing: no pause to wait for
  PageControl1->setCurrentWidget(tsMonitor);
}

void TForm1::BringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

std::vector<TKeyRow> TForm1::KeyboardShortcutRows() {
  // Shift+Tab as the user presses it; Qt delivers it as Backtab.
  return {
      {{QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)},
       Translate("Next page, previous page")},
      {{QKeySequence(Qt::CTRL | Qt::Key_F)}, Translate("Filter the list")},
      {{QKeySequence(Qt::Key_Escape)}, Translate("Clear the filter (in the filter box)")},
      {{QKeySequence(Qt::Key_Space)}, Translate("Pause or go on (in the list)")},
      {{QKeySequence(Qt::CTRL | Qt::Key_L)}, Translate("Clear the list")},
      {{QKeySequence(Qt::CTRL | Qt::Key_S)}, Translate("Export the list")},
      {{QKeySequence(Qt::CTRL | Qt::Key_C)}, Translate("Copy the URL (in the list)")},
      {{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
       Translate("Copy the cache file path (in the list)")},
      {{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)}, Translate("Copy the row (in the list)")},
      {{QKeySequence(Qt::Key_F3)}, Translate("Show or hide the request details")},
      {{QKeySequence(Qt::Key_F1)}, Translate("These keys")},
  };
}

void TForm1::ShowKeyboardShortcuts() {
  // One at a time; opened window-modal without a loop of its own, so the ticks go on.
  if (FKeysDialog != nullptr && FKeysDialog->isVisible()) {
    FKeysDialog->activateWindow();
    return;
  }
  FKeysDialog = new TKeysDialog(KeyboardShortcutRows(), this);
  FKeysDialog->setAttribute(Qt::WA_DeleteOnClose);
  FKeysDialog->open();
}

QString TForm1::ServerText() const {
  return FServerAddr + QLatin1Char(':') + QString::number(FServerPort);
}

void TForm1::StartTrayAndNotices() {
  FOutageNotices = std::make_unique<TOutageNotices>(ServerText());
  FOutageNotices->SetEnabled(GUIConf.Notifications);
  connect(tsOptions, &TOptionsPage::notificationsChanged, this,
          [this](bool on) { FOutageNotices->SetEnabled(on); });
  FNotifier = std::make_unique<TDesktopNotifier>(
      [this](std::uint64_t serial, std::optional<std::uint32_t> id) {
        SendNotice(FOutageNotices->HandleNoticeShown(serial, id));
      });
  FLiveFeed->AddLinkListener([this](const TLinkChange& change) {
    SendNotice(FOutageNotices->HandleLinkChange(change, FLiveFeed->Link().SinceMs));
  });
  FLiveFeed->AddTickHandler([this](qint64 nowMs) {
    SendNotice(FOutageNotices->HandleTick(nowMs));
    UpdateTray(nowMs);
  });

  if (TrayAvailable()) {
    // Quitting closes every window; one that hides itself in the tray counts as closed.
    FTray = std::make_unique<TTrayIcon>(
        this, tsMonitor, [this] { BringToFront(); }, [] { QCoreApplication::quit(); });
    UpdateTray(FLiveFeed->Now());
    FTray->Show();
  } else {
    tsOptions->chbCloseToTray->setEnabled(false);
    tsOptions->chbCloseToTray->setToolTip(Translate("This desktop has no tray"));
  }
}

void TForm1::UpdateTray(qint64 nowMs) {
  if (!FTray) return;
  const TLinkTimeline& link = FLiveFeed->Link();
  const TTrayLinkState state = TrayLinkState(link.Up, link.SinceMs, nowMs);
  FTray->Update(state, TrayToolTip(ServerText(), state,
                                   FLiveFeed->Traffic().Live(nowMs).LastSecond.Requests));
}

void TForm1::SendNotice(const std::optional<TOutageNotice>& notice) {
  if (notice) FNotifier->Notify(*notice);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Only into a tray that is there now: a window hidden with no tray could not be got back.
  if (GUIConf.CloseToTray && FTray && FTray->IsShown() && TrayAvailable()) {
    hide();
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}
