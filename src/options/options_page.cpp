// SPDX-License-Identifier: GPL-3.0-or-later
#include "options_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "config/config.h"
#include "localization/gnugettext.h"
#include "resources/resources.h"
#include "server_link/wire/wire_records.h"
#include "theme/theme_rules.h"

namespace {

// Room for the longest dotted IPv4 address: four groups of three digits and three dots, 4 * 3 + 3
// = 15. It is also the floor of the box's limit: both places that change the limit later take the
// larger of this and the text's length.
constexpr int kServerAddrMaxLength = 15;

// Captions are built in English (marked with N_) and translated with the whole window.
QLabel* NewLabel(const char* name, const QString& english, QWidget* parent) {
  auto* label = new QLabel(english, parent);
  label->setObjectName(QString::fromLatin1(name));
  // QLabel guesses the format by default, so a text that looks like markup would be rendered as
  // rich text; here it is shown letter for letter.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A caption label beside its box: right-aligned, and the box's name for screen readers.
QLabel* NewBoxLabel(const char* name, const QString& english, QWidget* box, QWidget* parent) {
  QLabel* label = NewLabel(name, english, parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setBuddy(box);
  // The name is copied from the label as it reads now, colon included. A later setText on the
  // label does not reach the box by itself.
  box->setAccessibleName(label->text());
  return label;
}

QCheckBox* NewCheckBox(const char* name, const QString& english, QWidget* parent) {
  auto* box = new QCheckBox(english, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// Serves both plain and masked boxes and returns the concrete type, so a caller that makes a
// TMaskedEdit can reach MaskedText() without a cast.
template <typename Edit>
Edit* NewEdit(const char* name, QWidget* parent) {
  auto* edit = new Edit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

// The marker beside a control, named for it: "mrk" and the control's name without its prefix.
// Hidden until there is something to tell.
QLabel* NewMarker(QWidget* control, QWidget* parent) {
  const QString name = control->objectName();
  // Skips the lower-case prefix, whatever its length: "edtServerPort" stops at index 3 and gives
  // "mrkServerPort", "trMaxZoom" stops at index 2 and gives "mrkMaxZoom". The control must have
  // its object name already; a name without a capital gives just "mrk".
  qsizetype role = 0;
  while (role < name.size() && !name[role].isUpper()) ++role;
  auto* marker = new QLabel(parent);
  marker->setObjectName(QStringLiteral("mrk") + name.mid(role));
  marker->setTextFormat(Qt::PlainText);
  // Hidden explicitly, so showing the parent does not bring it up with the other children;
  // ShowFates alone turns it on.
  marker->setVisible(false);
  return marker;
}

// A check box with its marker after it, on a row of their own.
QHBoxLayout* WithMarker(QWidget* control, QLabel* marker) {
  auto* row = new QHBoxLayout;
  row->addWidget(control);
  row->addWidget(marker);
  // The stretch takes the spare width, which keeps the marker next to its box instead of spreading
  // the two over the row.
  row->addStretch(1);
  return row;
}

// A section of the server group: its caption in bold (coloured by ColourTexts), then a line to
// the right edge.
QHBoxLayout* SectionHeader(QLabel* caption, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* row = new QHBoxLayout;
  row->addWidget(caption);
  row->addWidget(line, 1);
  return row;
}

// WindowText is the role a label draws its text with. The Disabled group is left as it was, so the
// label still greys out with the server group.
void SetTextColor(QLabel* label, const QColor& color) {
  QPalette palette = label->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive})
    palette.setColor(group, QPalette::WindowText, color);
  label->setPalette(palette);
}

// The captions and the note keep colours of their own; these follow the theme by hand.
void ColourTexts(const TOptionsPage& page) {
  const bool dark = DarkThemeInUse();
  for (QLabel* caption : {page.lblConnection, page.lblRetrievingData, page.lblCache})
    SetTextColor(caption, CaptionTextColor(dark));
  SetTextColor(page.Label28, WarningTextColor(dark));
}

}  // namespace

// The box's text as the logic reads it: the five positions of a port box, blanks included.
QString BoxText(QLineEdit* box) {
  // The cast gives null for a plain QLineEdit, which then falls through to text(). The form
  // matters wherever texts are compared: a port typed as 8080 is "8080 " here but "8080" from
  // text(), and the two would count as different.
  if (auto* masked = qobject_cast<TMaskedEdit*>(box)) return masked->MaskedText();
  return box->text();
}

// The order of the steps matters. Both groups must exist before the tab order, fonts, colours and
// first filling, since those follow the pointers to their widgets. The handlers are connected
// last, so nothing done while building reaches them, and by then the timer that ShowFates starts
// and stops is there too.
TOptionsPage::TOptionsPage(ILinkCommands* link, QWidget* parent, std::function<qint64()> clockMs)
    : QWidget(parent), FServerOptions(link, std::move(clockMs)), FClientSettings(GUIConf) {
  // Comes before BuildServerGroup, which takes the icon of the Reload button from a ":/" resource
  // path.
  InitResources();
  setObjectName(QStringLiteral("tsOptions"));
  BuildInterfaceGroup();
  BuildServerGroup();
  lblServerOptionsState = NewLabel("lblServerOptionsState", QString(), this);
  lblServerOptionsState->setWordWrap(true);
  lblServerOptionsState->setVisible(false);
  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("pnlOptions"));
  auto* column = new QVBoxLayout(content);
  column->addWidget(gbInterface);
  column->addWidget(lblServerOptionsState);
  column->addWidget(gbServerOptions);
  column->addStretch(1);
  sbxOptions = new QScrollArea(this);
  sbxOptions->setObjectName(QStringLiteral("sbxOptions"));
  sbxOptions->setFrameShape(QFrame::NoFrame);
  sbxOptions->setFocusPolicy(Qt::NoFocus);  // Tab goes through the boxes, not the area
  // The content follows the width of the viewport, so the word-wrapped notes wrap anew when the
  // window is resized, and only the height needs scrolling.
  sbxOptions->setWidgetResizable(true);
  sbxOptions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sbxOptions->setWidget(content);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->addWidget(sbxOptions);
  SetTabOrder();
  ApplyFonts();
  ColourTexts(*this);
  // With all set, the first argument is not compared with anything: every control is written from
  // the logic's starting values.
  ShowControls(FServerOptions.Controls(), true);
  // The group stays disabled until SetServerGroupEnabled(true) is called; receiving options in
  // HandleOptions does not enable it.
  gbServerOptions->setEnabled(false);
  FFateTimer = new QTimer(this);
  // Each time-out leads through PollServerOptionFates to ShowFates, which starts the timer again
  // with a fresh interval or stops it. The chain therefore ends by itself once no fate is running.
  FFateTimer->setSingleShot(true);
  connect(FFateTimer, &QTimer::timeout, this, &TOptionsPage::PollServerOptionFates);
  ConnectHandlers();
}

// Only creates and lays out the widgets. The stored values come later from LoadClientSettings, and
// what a change does is bound in ConnectHandlers.
void TOptionsPage::BuildInterfaceGroup() {
  gbInterface = new QGroupBox(N_(" Vantoview settings "), this);
  gbInterface->setObjectName(QStringLiteral("gbInterface"));

  edtGUIServerAddr = NewEdit<QLineEdit>("edtGUIServerAddr", gbInterface);
  edtGUIServerAddr->setMaxLength(kServerAddrMaxLength);
  Label26 = NewBoxLabel("Label26", N_("Vantorix IP:"), edtGUIServerAddr, gbInterface);
  edtServerGUIPort = NewEdit<TMaskedEdit>("edtServerGUIPort", gbInterface);
  Label27 = NewBoxLabel("Label27", N_("Vantorix GUI Port:"), edtServerGUIPort, gbInterface);
  edtOptReqBufLen = NewEdit<QLineEdit>("edtOptReqBufLen", gbInterface);
  // Stands in the box until LoadClientSettings writes the stored bound over it.
  edtOptReqBufLen->setText(QStringLiteral("10000"));
  lblOptReqBufLen = NewBoxLabel("lblOptReqBufLen", N_("Max lines count in Monitor:"),
                                edtOptReqBufLen, gbInterface);
  chbAlwaysOnTop = NewCheckBox("chbAlwaysOnTop", N_("Stay on top"), gbInterface);
  chbCloseToTray = NewCheckBox("chbCloseToTray", N_("Close to tray"), gbInterface);
  chbCloseToTray->setAccessibleName(N_("Close to tray"));
  chbCloseToTray->setToolTip(
      N_("Closing the window hides it in the tray; Quit in the tray's menu ends the program"));
  chbNotifications =
      NewCheckBox("chbNotifications", N_("Notify when Vantorix stops answering"), gbInterface);
  chbNotifications->setAccessibleName(N_("Notify when Vantorix stops answering"));
  chbNotifications->setToolTip(
      N_("A desktop notification when the server has not answered for 5 s, and when it is back"));

  auto* grid = new QGridLayout(gbInterface);
  grid->addWidget(Label26, 0, 0);
  grid->addWidget(edtGUIServerAddr, 0, 1);
  grid->addWidget(Label27, 1, 0);
  grid->addWidget(edtServerGUIPort, 1, 1);
  grid->addWidget(lblOptReqBufLen, 2, 0);
  grid->addWidget(edtOptReqBufLen, 2, 1);
  grid->addWidget(chbAlwaysOnTop, 3, 1);
  // In the order of TTheme.
  cbbTheme = new QComboBox(gbInterface);
  cbbTheme->setObjectName(QStringLiteral("cbbTheme"));
  // The item's index is cast to TTheme in cbbThemeChange and back in LoadClientSettings, so an
  // entry added, moved or removed here needs the same change in the enum.
  cbbTheme->addItems({N_("As the system"), N_("Light"), N_("Dark")});
  lblTheme = NewBoxLabel("lblTheme", N_("Theme:"), cbbTheme, gbInterface);
  grid->addWidget(lblTheme, 4, 0);
  grid->addWidget(cbbTheme, 4, 1, Qt::AlignLeft);
  // Spans the box column and the stretching column after it, so a long caption does not widen the
  // column of the boxes. The notification box below does the same.
  grid->addWidget(chbCloseToTray, 5, 1, 1, 2);
  grid->addWidget(chbNotifications, 6, 1, 1, 2);
  grid->setColumnStretch(2, 1);
}

// Goes in three stages that depend on each other: the controls with their object names, then the
// markers, whose names are made from those of the controls, and last the layouts, which place both
// side by side.
void TOptionsPage::BuildServerGroup() {
  gbServerOptions = new QGroupBox(N_(" Vantorix settings "), this);
  gbServerOptions->setObjectName(QStringLiteral("gbServerOptions"));
  QWidget* g = gbServerOptions;

  lblConnection = NewLabel("lblConnection", N_("Connection"), g);
  lblRetrievingData = NewLabel("lblRetrievingData", N_("Retrieving data"), g);
  lblCache = NewLabel("lblCache", N_("Cache"), g);

  btnReload = new QPushButton(QIcon(QStringLiteral(":/icons/reload.svg")), N_("Reload"), g);
  btnReload->setObjectName(QStringLiteral("btnReload"));
  btnReload->setToolTip(N_("Get Vantorix settings"));
  edtServerPort = NewEdit<TMaskedEdit>("edtServerPort", g);
  Label11 = NewBoxLabel("Label11", N_("Vantorix HTTP(S) Port:"), edtServerPort, g);
  edtGUIPort = NewEdit<TMaskedEdit>("edtGUIPort", g);
  Label15 = NewBoxLabel("Label15", N_("Vantorix GUI Port:"), edtGUIPort, g);
  Label28 = NewLabel("Label28",
                     N_("Settings in this group are applied only after restarting Vantorix"), g);
  Label28->setWordWrap(true);

  chbCacheOnly = NewCheckBox("chbCacheOnly", N_("From Cache Only"), g);
  chbAnyVer = NewCheckBox("chbAnyVer", N_("Any version [HDD]"), g);
  trMaxZoom = new QSlider(Qt::Horizontal, g);
  trMaxZoom->setObjectName(QStringLiteral("trMaxZoom"));
  trMaxZoom->setRange(0, kMaxZoomLevel);
  trMaxZoom->setPageStep(8);
  trMaxZoom->setTickPosition(QSlider::TicksBelow);
  trMaxZoom->setTickInterval(1);
  Label21 = NewBoxLabel("Label21", N_("to zoom level"), trMaxZoom, g);
  // The text for the slider's starting position 0. From the first ShowControls on, the label shows
  // the logic's MaxZoomLabel.
  lblMaxZoom = NewLabel("lblMaxZoom", N_("off"), g);
  chbUpdateRoot = NewCheckBox("chbUpdateRoot", N_("Dont update dbRoot"), g);

  edtTileCachePath = NewEdit<QLineEdit>("edtTileCachePath", g);
  Label23 = NewBoxLabel("Label23", N_("Tile cache path:"), edtTileCachePath, g);
  edtFileCachePath = NewEdit<QLineEdit>("edtFileCachePath", g);
  Label24 = NewBoxLabel("Label24", N_("Web cache path:"), edtFileCachePath, g);
  chbTestTiles = NewCheckBox("chbTestTiles", N_("Test tiles content"), g);

  // Every slot of FFateViews needs a row here: ApplyFonts and ShowFates follow the pointers of
  // each slot, and one left out would stay nullptr. The order of the rows is free, because the
  // slot is chosen by the enumerator's value.
  const std::pair<TServerOptionControl, QWidget*> fateControls[] = {
      {TServerOptionControl::ServerPort, edtServerPort},
      {TServerOptionControl::GuiPort, edtGUIPort},
      {TServerOptionControl::CacheOnly, chbCacheOnly},
      {TServerOptionControl::AnyVersion, chbAnyVer},
      {TServerOptionControl::MaxZoom, trMaxZoom},
      {TServerOptionControl::UpdateRoot, chbUpdateRoot},
      {TServerOptionControl::TileCachePath, edtTileCachePath},
      {TServerOptionControl::FileCachePath, edtFileCachePath},
      {TServerOptionControl::TestTiles, chbTestTiles},
  };
  for (const auto& [control, widget] : fateControls)
    FFateViews[static_cast<std::size_t>(control)] = {widget, NewMarker(widget, g)};
  const auto marker = [this](TServerOptionControl control) {
    return FFateViews[static_cast<std::size_t>(control)].Marker;
  };
  // These members are second names for the labels held in FFateViews. The layouts below use the
  // members, while ShowFates and ApplyFonts go through the array.
  mrkServerPort = marker(TServerOptionControl::ServerPort);
  mrkGUIPort = marker(TServerOptionControl::GuiPort);
  mrkCacheOnly = marker(TServerOptionControl::CacheOnly);
  mrkAnyVer = marker(TServerOptionControl::AnyVersion);
  mrkMaxZoom = marker(TServerOptionControl::MaxZoom);
  mrkUpdateRoot = marker(TServerOptionControl::UpdateRoot);
  mrkTileCachePath = marker(TServerOptionControl::TileCachePath);
  mrkFileCachePath = marker(TServerOptionControl::FileCachePath);
  mrkTestTiles = marker(TServerOptionControl::TestTiles);

  auto* column = new QVBoxLayout(g);

  column->addLayout(SectionHeader(lblConnection, g));
  auto* ports = new QGridLayout;
  ports->addWidget(Label11, 0, 0);
  ports->addWidget(edtServerPort, 0, 1);
  ports->addWidget(mrkServerPort, 0, 2);
  ports->addWidget(Label15, 1, 0);
  ports->addWidget(edtGUIPort, 1, 1);
  ports->addWidget(mrkGUIPort, 1, 2);
  // The marker column takes the spare width, which pushes the Reload button in column 3 to the
  // right edge and leaves room for a marker's text without moving the boxes.
  ports->setColumnStretch(2, 1);
  ports->addWidget(btnReload, 0, 3, Qt::AlignRight | Qt::AlignTop);
  ports->addWidget(Label28, 2, 0, 1, 4);
  column->addLayout(ports);

  column->addLayout(SectionHeader(lblRetrievingData, g));
  column->addLayout(WithMarker(chbCacheOnly, mrkCacheOnly));
  auto* zoom = new QHBoxLayout;
  zoom->addWidget(chbAnyVer);
  zoom->addWidget(mrkAnyVer);
  zoom->addWidget(Label21);
  // The slider gets all the spare width; the label after it has a fixed width from ApplyFonts, so
  // its changing text does not resize the track.
  zoom->addWidget(trMaxZoom, 1);
  zoom->addWidget(lblMaxZoom);
  zoom->addWidget(mrkMaxZoom);
  column->addLayout(zoom);
  column->addLayout(WithMarker(chbUpdateRoot, mrkUpdateRoot));

  column->addLayout(SectionHeader(lblCache, g));
  auto* paths = new QGridLayout;
  paths->addWidget(Label23, 0, 0);
  paths->addWidget(edtTileCachePath, 0, 1);
  paths->addWidget(mrkTileCachePath, 0, 2);
  paths->addWidget(Label24, 1, 0);
  paths->addWidget(edtFileCachePath, 1, 1);
  paths->addWidget(mrkFileCachePath, 1, 2);
  // Here the path boxes stretch, not the markers as in the ports grid, because a path can be long
  // while a port is at most five digits.
  paths->setColumnStretch(1, 1);
  column->addLayout(paths);
  column->addLayout(WithMarker(chbTestTiles, mrkTestTiles));
}

void TOptionsPage::SetTabOrder() {
  const QList<QWidget*> order = {
      edtGUIServerAddr, edtServerGUIPort, edtOptReqBufLen, chbAlwaysOnTop,    //
      chbCloseToTray,   chbNotifications,                                     //
      btnReload,        edtServerPort,    edtGUIPort,      chbCacheOnly,      //
      chbAnyVer,        trMaxZoom,        chbUpdateRoot,   edtTileCachePath,  //
      edtFileCachePath, chbTestTiles};
  // Links neighbours pair by pair from the front, so each call extends a chain whose earlier part
  // is already in order.
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  // Puts the theme box straight after chbAlwaysOnTop in the finished chain, so Tab goes from there
  // to cbbTheme and then to chbCloseToTray. It has to come after the loop, which would otherwise
  // link chbCloseToTray directly behind chbAlwaysOnTop.
  setTabOrder(chbAlwaysOnTop, cbbTheme);
}

// Sizes that follow the page's font: the bold section captions, the small note and the width
// of the zoom label, which fits its widest text so the track bar never jumps.
void TOptionsPage::ApplyFonts() {
  QFont bold = font();
  bold.setBold(true);
  for (QLabel* caption : {lblConnection, lblRetrievingData, lblCache}) caption->setFont(bold);

  // Starts from the page's font, not from the label's present one. The method runs again at each
  // font change, and a size taken from the label would shrink a little more every time.
  QFont small = font();
  // A QFont has its size either in pixels or in points, and pixelSize() is -1 for one set in
  // points. So 13 pixels become 11, and 9 points become 7.5; the lower limit of 1 keeps a tiny
  // font from reaching zero or less, which Qt does not accept.
  if (small.pixelSize() > 0)
    small.setPixelSize(std::max(1, small.pixelSize() - 2));
  else
    small.setPointSizeF(std::max(1.0, small.pointSizeF() - 1.5));
  Label28->setFont(small);
  for (const TFateView& view : FFateViews) view.Marker->setFont(small);

  const QFontMetrics metrics(lblMaxZoom->font());
  // Measures the texts at both ends of the range, the top level and 0, since either may be the
  // wider one, and then adds one average character as a margin.
  int width = metrics.horizontalAdvance(MaxZoomText(kMaxZoomLevel));
  width = std::max(width, metrics.horizontalAdvance(MaxZoomText(0)));
  lblMaxZoom->setFixedWidth(width + metrics.averageCharWidth());

  // Boxes as wide as what they hold, plus room for the frame and the cursor.
  const QFontMetrics boxMetrics(edtServerPort->font());
  // Four average characters: with an average of 7 pixels that is 28. A port box in a font with
  // digits 8 pixels wide then gets 7 * 8 + 28 = 84 pixels.
  const int padding = 4 * boxMetrics.averageCharWidth();
  // The casts are needed because a braced list in a range-for must deduce one single type, and
  // TMaskedEdit* and QLineEdit* differ.
  for (QLineEdit* box :
       {static_cast<QLineEdit*>(edtServerGUIPort), static_cast<QLineEdit*>(edtServerPort),
        static_cast<QLineEdit*>(edtGUIPort), edtOptReqBufLen})
    box->setFixedWidth(boxMetrics.horizontalAdvance(QStringLiteral("0000000")) + padding);
  edtGUIServerAddr->setFixedWidth(boxMetrics.horizontalAdvance(QStringLiteral("000.000.000.000")) +
                                  padding);
}

// Labels given a font or palette of their own no longer follow the page in those attributes, so
// they are set anew here. That starts no loop: the changes are made on child widgets, and their
// change events go to them, not to the page.
void TOptionsPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) ApplyFonts();
  if (event->type() == QEvent::PaletteChange) ColourTexts(*this);
}

// A server text box gets two handlers: textChanged reports each change while typing, and leaving
// the box has the finished text checked. Check boxes, the slider and the theme box act on their
// change signals at once.
void TOptionsPage::ConnectHandlers() {
  OnFocusOut(edtGUIServerAddr, [this] { edtGUITextOptionChanged(edtGUIServerAddr); });
  OnFocusOut(edtServerGUIPort, [this] { edtGUITextOptionChanged(edtServerGUIPort); });
  OnFocusOut(edtOptReqBufLen, [this] { edtReqBufLenExit(); });
  // A longer stored address was let in whole; what the user shortens stays shortened.
  connect(edtGUIServerAddr, &QLineEdit::textEdited, this, [this](const QString& text) {
    // textEdited comes only from the user's edits, not from setText. With a stored address of 20
    // characters the limit starts at 20; cut down to 17 characters it becomes 17, and at 12 it
    // settles at 15, after which this condition is false.
    if (edtGUIServerAddr->maxLength() > kServerAddrMaxLength)
      edtGUIServerAddr->setMaxLength(std::max<int>(kServerAddrMaxLength, text.size()));
  });

  // Each server box and check box with the option it stands for, and the caption that names
  // a box in its messages.
  const struct {
    QLineEdit* Box;
    TServerTextBox Option;
    // The label is kept, not its text: editOptionChanged reads the text when it runs, so a message
    // names the box as the window shows it at that moment.
    QLabel* Caption;
  } textBoxes[] = {
      {edtServerPort, TServerTextBox::ServerPort, Label11},
      {edtGUIPort, TServerTextBox::GuiPort, Label15},
      {edtTileCachePath, TServerTextBox::TileCachePath, Label23},
      {edtFileCachePath, TServerTextBox::FileCachePath, Label24},
  };
  // Named captures, not structured bindings: clang before 16 cannot capture a binding.
  for (const auto& entry : textBoxes) {
    // The members are captured by value because the handlers outlive this method, while the
    // textBoxes array ends with it. What is copied are pointers to widgets the page owns.
    OnFocusOut(entry.Box, [this, box = entry.Box, option = entry.Option, caption = entry.Caption] {
      editOptionChanged(box, option, caption);
    });
    // textChanged also fires for setText, so filling the box from ShowControls arrives here too;
    // editSetChangeFlag drops it by asking Updating().
    connect(entry.Box, &QLineEdit::textChanged, this,
            [this, box = entry.Box, option = entry.Option] { editSetChangeFlag(box, option); });
  }
  const struct {
    QCheckBox* Box;
    TServerCheckBox Option;
  } checkBoxes[] = {
      {chbCacheOnly, TServerCheckBox::CacheOnly},
      {chbAnyVer, TServerCheckBox::AnyVersion},
      {chbUpdateRoot, TServerCheckBox::UpdateRoot},
      {chbTestTiles, TServerCheckBox::TestTiles},
  };
  // toggled, not clicked: a screen reader's toggle action changes the box without a click, and
  // must send just the same. Filling the boxes holds FUpdating, so it sends nothing.
  for (const auto& entry : checkBoxes)
    connect(entry.Box, &QCheckBox::toggled, this,
            [this, box = entry.Box, option = entry.Option] { checkOptionChanged(box, option); });

  // Fires for dragging, keys and setValue alike; trMaxZoomChange tells the program's own writes
  // apart by Updating().
  connect(trMaxZoom, &QSlider::valueChanged, this, &TOptionsPage::trMaxZoomChange);
  connect(btnReload, &QPushButton::clicked, this, &TOptionsPage::btnReloadClick);
  connect(chbAlwaysOnTop, &QCheckBox::toggled, this, &TOptionsPage::chbAlwaysOnTopClick);
  connect(cbbTheme, &QComboBox::currentIndexChanged, this, &TOptionsPage::cbbThemeChange);
  connect(chbCloseToTray, &QCheckBox::toggled, this,
          [this](bool checked) { FClientSettings.SetCloseToTray(checked); });
  connect(chbNotifications, &QCheckBox::toggled, this, [this](bool checked) {
    FClientSettings.SetNotifications(checked);
    emit notificationsChanged(checked);
  });
}

// Register a box once only: eventFilter runs the first entry it finds for the box, so a second
// handler for the same box would not be reached.
void TOptionsPage::OnFocusOut(QWidget* box, std::function<void()> onLeave) {
  FLeaveHandlers.emplace_back(box, std::move(onLeave));
  box->installEventFilter(this);
}

// Sees the event before the box does and returns false on its own paths, so the box still gets its
// FocusOut and can finish its own handling, such as hiding the cursor. The handler has already run
// by then.
bool TOptionsPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::FocusOut) return QWidget::eventFilter(watched, event);
  // Only leaving the box counts: not the window losing activation, nor a popup opening.
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
  // Nor the box, or its group, being disabled under the user's hands (the tick does that after
  // every reconnect): what is typed stays, unchecked and unsent, until the user leaves the box.
  if (auto* box = qobject_cast<QWidget*>(watched); box != nullptr && !box->isEnabled())
    return false;
  // One flag serves all the boxes: while a handler is running, leaving a different box starts no
  // check either. It is set and cleared around the call below, which may run an event loop of its
  // own when a message is shown.
  if (FInFocusOut) return false;
  const auto handler =
      std::find_if(FLeaveHandlers.begin(), FLeaveHandlers.end(),
                   [watched](const auto& entry) { return entry.first == watched; });
  if (handler == FLeaveHandlers.end()) return false;
  FInFocusOut = true;
  handler->second();
  FInFocusOut = false;
  return false;
}

// The check boxes and the theme box need signal blockers, since their handlers would otherwise
// take the filling for a change by the user. The text boxes need none: their handlers wait for a
// FocusOut or for textEdited, and setText causes neither. The blockers hold until the method
// returns.
void TOptionsPage::LoadClientSettings() {
  const TClientSettingsTexts texts = FClientSettings.StartTexts();
  SetServerAddrText(texts.ServerAddr);
  edtServerGUIPort->setText(texts.GUIPort);
  edtOptReqBufLen->setText(texts.ReqBufLen);
  const QSignalBlocker filling(chbAlwaysOnTop);  // the window applies the stored state itself
  chbAlwaysOnTop->setChecked(texts.OnTop);
  const QSignalBlocker fillingTheme(cbbTheme);  // the window applies the stored theme itself
  cbbTheme->setCurrentIndex(static_cast<int>(GUIConf.Theme));
  const QSignalBlocker fillingTray(chbCloseToTray);
  chbCloseToTray->setChecked(texts.CloseToTray);
  const QSignalBlocker fillingNotifications(chbNotifications);
  chbNotifications->setChecked(texts.Notifications);
}

// The box takes at most 15 characters from the user, but shows a longer stored address
// whole, so that leaving the box never cuts it.
void TOptionsPage::SetServerAddrText(const QString& text) {
  // The limit goes up before the text goes in, because QLineEdit cuts a text to its maximum
  // length: a 20-character address would lose its last 5. The explicit int is needed as size()
  // returns a qsizetype, which differs from int on 64-bit platforms.
  edtGUIServerAddr->setMaxLength(std::max<int>(kServerAddrMaxLength, text.size()));
  edtGUIServerAddr->setText(text);
}

// The logic gets the caption and the typed text and returns what the box should show. The box is
// written only when that differs, since setText moves the cursor and clears the undo history. A
// sender other than these two boxes does nothing.
void TOptionsPage::edtGUITextOptionChanged(QObject* sender) {
  if (sender == edtGUIServerAddr) {
    const QString shown =
        FClientSettings.LeaveServerAddr(Label26->text(), edtGUIServerAddr->text());
    if (shown != edtGUIServerAddr->text()) SetServerAddrText(shown);
  } else if (sender == edtServerGUIPort) {
    // Read with its blanks and kept for the comparison below, so both sides have the five-position
    // form.
    const QString typed = edtServerGUIPort->MaskedText();
    const QString shown = FClientSettings.LeaveGUIPort(Label27->text(), typed);
    if (shown != typed) edtServerGUIPort->setText(shown);
  }
}

// The signal goes out each time the box is left, even if its text is unchanged. It carries the
// bound the logic returned, and the box itself is not rewritten.
void TOptionsPage::edtReqBufLenExit() {
  emit reqBufLenChanged(FClientSettings.LeaveReqBufLen(edtOptReqBufLen->text()));
}

void TOptionsPage::cbbThemeChange(int index) {
  // QComboBox reports -1 when no item is current, and that is no TTheme value.
  if (index < 0) return;
  GUIConf.Theme = static_cast<TTheme>(index);
  ApplyTheme(GUIConf.Theme);
}

// The setting is handed to FClientSettings before the signal goes out, so receivers are told only
// after it has been passed on.
void TOptionsPage::chbAlwaysOnTopClick(bool checked) {
  FClientSettings.SetOnTop(checked);
  emit alwaysOnTopChanged(checked);
}

// Runs at every change while the user types, and only passes the text on; the check with its
// caption and the refresh of the controls wait for editOptionChanged.
void TOptionsPage::editSetChangeFlag(QLineEdit* box, TServerTextBox option) {
  if (FServerOptions.Updating()) return;
  FServerOptions.EditSetChangeFlag(option, BoxText(box));
}

void TOptionsPage::editOptionChanged(QLineEdit* box, TServerTextBox option, QLabel* caption) {
  // Has to be a copy. A reference to the logic's own state would change along with it, and
  // ShowControls would compare that state with itself and find nothing to write.
  const TServerOptionsControls before = FServerOptions.Controls();
  FServerOptions.EditOptionChanged(option, BoxText(box), caption->text());
  ShowControls(before, false);
  ShowFates();
}

void TOptionsPage::checkOptionChanged(QCheckBox* box, TServerCheckBox option) {
  // toggled also fires when ShowControls calls setChecked. Without this line, filling the boxes
  // from the server would be passed to the logic as a change by the user.
  if (FServerOptions.Updating()) return;
  const TServerOptionsControls before = FServerOptions.Controls();
  FServerOptions.CheckOptionChanged(option, box->isChecked());
  ShowControls(before, false);
  ShowFates();
}

// Unlike the other server handlers, it does not call ShowFates. The fates are refreshed after
// CommitPendingMaxZoom, which the window's tick calls, so a drag across many positions does not go
// through them at each step.
void TOptionsPage::trMaxZoomChange(int position) {
  if (FServerOptions.Updating()) return;
  const TServerOptionsControls before = FServerOptions.Controls();
  FServerOptions.MaxZoomChange(position);
  ShowControls(before, false);
}

// Writes no control itself; the widgets are filled when options arrive in HandleOptions.
void TOptionsPage::btnReloadClick() {
  FServerOptions.Reload();
  ShowFates();
}

// A null config is ignored and the controls stay as they are. Otherwise all of them are written,
// not just those the logic changed, so a half-typed text in a server box gives way to the received
// value.
void TOptionsPage::HandleOptions(const TServerConfig* config) {
  if (config == nullptr) return;
  FServerOptions.HandleOptions(*config);
  ShowControls(FServerOptions.Controls(), true);
  ShowFates();
}

void TOptionsPage::CommitPendingMaxZoom() {
  FServerOptions.CommitPendingMaxZoom();
  ShowFates();
}

// The timer's slot. PollFates moves the fates on, and ShowFates then shows them and decides
// whether the timer runs again.
void TOptionsPage::PollServerOptionFates() {
  FServerOptions.PollFates();
  ShowFates();
}

QString TOptionsPage::FateCaption(TServerOptionControl control) const {
  // The caption beside the control as shown, without its colon.
  const auto bare = [](const QString& caption) {
    QString text = caption.trimmed();
    if (text.endsWith(u':')) text.chop(1);
    return text;
  };
  switch (control) {
    case TServerOptionControl::ServerPort: return bare(Label11->text());
    case TServerOptionControl::GuiPort: return bare(Label15->text());
    case TServerOptionControl::CacheOnly: return chbCacheOnly->text();
    case TServerOptionControl::AnyVersion: return chbAnyVer->text();
    // The slider's own label is only the end of a phrase that begins with the check box before it,
    // so both are joined: "Any version [HDD] to zoom level".
    case TServerOptionControl::MaxZoom: return chbAnyVer->text() + u' ' + Label21->text();
    case TServerOptionControl::UpdateRoot: return chbUpdateRoot->text();
    case TServerOptionControl::TileCachePath: return bare(Label23->text());
    case TServerOptionControl::FileCachePath: return bare(Label24->text());
    case TServerOptionControl::TestTiles: return chbTestTiles->text();
    // Listed instead of a default branch, so a compiler that checks switches over enums can point
    // out a new enumerator without a caption. It ends in the empty string below.
    case TServerOptionControl::ControlCount: break;
  }
  return {};
}

void TOptionsPage::ShowFates() {
  const TServerOptionFates& fates = FServerOptions.Fates();
  for (std::size_t i = 0; i < FFateViews.size(); ++i) {
    const TFateView& view = FFateViews[i];
    const QString text = fates.Text(static_cast<TServerOptionControl>(i));
    // Texts are written only when they differ. ShowFates runs at every poll, and rewriting the
    // same text would cause needless layout work here and needless change notices to screen
    // readers for the description below.
    if (view.Marker->text() != text) view.Marker->setText(text);
    view.Marker->setVisible(!text.isEmpty());
    if (view.Control->accessibleDescription() != text) view.Control->setAccessibleDescription(text);
  }

  // Called once per pass and kept in a variable, because it takes the new refusals out of the
  // logic: the same refusal is not expected from a second call.
  const std::vector<TServerOptionControl> refused = FServerOptions.TakeNewlyNotApplied();
  if (!refused.empty()) {
    // The server's values of several are beside their controls: one line names them all.
    QStringList captions;
    for (TServerOptionControl control : refused) captions << FateCaption(control);
    // Remembered so that a later pass can tell when the message is out of date. If it named the
    // server port and the GUI port, one of them leaving NotApplied is enough to clear the line;
    // the other one's marker stays.
    FToldInStatus = refused;
    emit serverOptionsMessage(
        refused.size() == 1
            ? fates.StatusText(refused.front(), captions.front())
            : Translate("Not applied: %1").arg(captions.join(QStringLiteral(", "))));
  } else if (std::any_of(FToldInStatus.begin(), FToldInStatus.end(), [&](auto control) {
               return fates.Fate(control) != TOptionFate::NotApplied;
             })) {
    // With the list empty, any_of is false on the next pass, so the blank message goes out once
    // and does not wipe the status bar at every poll.
    FToldInStatus.clear();
    emit serverOptionsMessage({});
  }

  // At the next time-out or end of "applied", and often enough to notice an OK or a new link.
  if (fates.Running())
    FFateTimer->start(static_cast<int>(fates.MsToNextPoll()));
  else
    FFateTimer->stop();
}

// Made for being called at every tick: each property is compared first, so an unchanged verdict
// touches no widget. When enabled is true, why is ignored and the note is cleared.
void TOptionsPage::SetServerGroupEnabled(bool enabled, const QString& why) {
  if (gbServerOptions->isEnabled() != enabled) gbServerOptions->setEnabled(enabled);
  const QString note = enabled ? QString() : why;
  if (lblServerOptionsState->text() != note) lblServerOptionsState->setText(note);
  // isVisibleTo(this) asks whether the label would show if the page did. isVisible() would be
  // false whenever the page itself is hidden. The two sides are equal exactly when the state is
  // wrong: visible with no note, or hidden with one.
  if (lblServerOptionsState->isVisibleTo(this) == note.isEmpty())
    lblServerOptionsState->setVisible(!note.isEmpty());
}

void TOptionsPage::ShowControls(const TServerOptionsControls& before, bool all) {
  // Must be a named object that lives to the end of the method: the widgets emit their signals
  // inside the setters below, and the handlers ask Updating() at that moment.
  TServerOptionsLogic::TUpdatingScope updating(FServerOptions);
  const TServerOptionsControls& now = FServerOptions.Controls();
  // Even with all set, a box that already holds the text is left alone, which keeps the cursor
  // where it is. BoxText makes the comparison in the form the logic uses, blanks of a port
  // included.
  const auto text = [all](QLineEdit* box, const QString& was, const QString& is) {
    if ((all || was != is) && BoxText(box) != is) box->setText(is);
  };
  const auto check = [all](QCheckBox* box, bool was, bool is) {
    if (all || was != is) box->setChecked(is);
  };
  text(edtServerPort, before.ServerPort, now.ServerPort);
  text(edtGUIPort, before.GuiPort, now.GuiPort);
  text(edtTileCachePath, before.TileCachePath, now.TileCachePath);
  text(edtFileCachePath, before.FileCachePath, now.FileCachePath);
  check(chbCacheOnly, before.CacheOnly, now.CacheOnly);
  // Goes by the caption, not the widget's name: chbUpdateRoot is checked when the root is not to
  // be updated.
  check(chbUpdateRoot, before.DontUpdateRoot, now.DontUpdateRoot);
  check(chbAnyVer, before.AnyVersion, now.AnyVersion);
  check(chbTestTiles, before.TestTiles, now.TestTiles);
  if (all || before.DontUpdateRootEnabled != now.DontUpdateRootEnabled)
    chbUpdateRoot->setEnabled(now.DontUpdateRootEnabled);
  if (all || before.MaxZoom != now.MaxZoom) trMaxZoom->setValue(now.MaxZoom);
  // Written separately because the setValue above does not lead to it: trMaxZoomChange returns
  // early while the scope is held.
  if (all || before.MaxZoomLabel != now.MaxZoomLabel) lblMaxZoom->setText(now.MaxZoomLabel);
}
