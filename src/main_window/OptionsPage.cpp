/*
 * Builds the settings page with its two groups and ties the widgets to two logic objects,
 * clientSettings_ for the program's own settings and serverOptions_ for the server's. Text boxes
 * are committed when the focus leaves them, check boxes on a click. For the server group, a
 * handler copies the logic's state, passes the edit on, and lets ShowControls write back what
 * changed. The logic's Updating state tells such writes from the user's edits. HandleOptions
 * refills the whole server group when a configuration arrives.
 */
#include "OptionsPage.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

#include "config.h"
#include "gnugettext.h"
#include "wire_records.h"

// Q_INIT_RESOURCE declares a function of its own and so cannot be used inside a namespace. The
// call is what keeps the icons available when the resource is linked in from a static library.
static void InitOptionsIcons() { Q_INIT_RESOURCE(options_icons); }

namespace {

// Room for a dotted IPv4 address: four groups of three digits and three dots.
constexpr int kServerAddrMaxLength = 15;
const QColor kSectionColor(0, 0, 128);  // navy
const QColor kNoteColor(Qt::red);

QLabel* NewLabel(const char* name, const char* english, QWidget* parent) {
  auto* label = new QLabel(Translate(english), parent);
  label->setObjectName(QString::fromLatin1(name));
  // Plain text keeps Qt from reading markup into a translated caption.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A caption label beside its box: right-aligned, and the box's name for screen readers.
QLabel* NewBoxLabel(const char* name, const char* english, QWidget* box, QWidget* parent) {
  QLabel* label = NewLabel(name, english, parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setBuddy(box);
  // Taken from the label, so that a screen reader speaks the translated caption.
  box->setAccessibleName(label->text());
  return label;
}

QCheckBox* NewCheckBox(const char* name, const char* english, QWidget* parent) {
  auto* box = new QCheckBox(Translate(english), parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

template <typename Edit>
Edit* NewEdit(const char* name, QWidget* parent) {
  auto* edit = new Edit(parent);
  // The object name is more than a label here: eventFilter, editSetChangeFlag and
  // editOptionChanged choose their branch by it. A box renamed in one place only would no longer
  // reach its setting.
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

// A section of the server group: its caption in bold navy, then a line to the right edge.
QHBoxLayout* SectionHeader(QLabel* caption, QWidget* parent) {
  QPalette palette = caption->palette();
  // The Disabled colour stays as it was, so a caption still greys out together with its group.
  for (auto group : {QPalette::Active, QPalette::Inactive})
    palette.setColor(group, QPalette::WindowText, kSectionColor);
  caption->setPalette(palette);
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* row = new QHBoxLayout;
  row->addWidget(caption);
  row->addWidget(line, 1);
  return row;
}

}  // namespace

TMaskedEdit::TMaskedEdit(QWidget* parent) : QLineEdit(parent) {
  // Five digit positions, with a blank standing for an empty one. After typing 808, text() gives
  // three characters, while MaskedText gives five, the last two blank. The port logic is handed
  // the five-character form.
  setInputMask(QStringLiteral("99999; "));
}

QString TMaskedEdit::MaskedText() const {
  // With a mask and normal echo, the displayed text is every position, blanks included.
  return displayText();
}

TOptionsPage::TOptionsPage(ILinkCommands* link, QWidget* parent)
    : QWidget(parent), serverOptions_(link), clientSettings_(GUIConf) {
  // Has to run before BuildServerGroup, which loads the icon of the reload button from these
  // resources.
  InitOptionsIcons();
  setObjectName(QStringLiteral("tsOptions"));
  BuildInterfaceGroup();
  BuildServerGroup();
  auto* page = new QVBoxLayout(this);
  page->addWidget(gbInterface);
  page->addWidget(gbServerOptions);
  page->addStretch(1);
  SetTabOrder();
  ApplyFonts();
  // Both arguments describe the same state here, so it is the true that makes every widget take
  // its starting value.
  ShowControls(serverOptions_.Controls(), true);
  // The group stays disabled until SetServerGroupEnabled turns it on.
  gbServerOptions->setEnabled(false);
  // Connected last, so that filling the widgets above calls no handler.
  ConnectHandlers();
}

void TOptionsPage::BuildInterfaceGroup() {
  gbInterface = new QGroupBox(Translate(" Vantoview settings "), this);
  gbInterface->setObjectName(QStringLiteral("gbInterface"));

  edtGUIServerAddr = NewEdit<QLineEdit>("edtGUIServerAddr", gbInterface);
  edtGUIServerAddr->setMaxLength(kServerAddrMaxLength);
  Label26 = NewBoxLabel("Label26", "Vantorix IP:", edtGUIServerAddr, gbInterface);
  edtServerGUIPort = NewEdit<TMaskedEdit>("edtServerGUIPort", gbInterface);
  Label27 = NewBoxLabel("Label27", "Vantorix GUI Port:", edtServerGUIPort, gbInterface);
  edtOptReqBufLen = NewEdit<QLineEdit>("edtOptReqBufLen", gbInterface);
  // A starting text that LoadClientSettings replaces.
  edtOptReqBufLen->setText(QStringLiteral("10000"));
  lblOptReqBufLen =
      NewBoxLabel("lblOptReqBufLen", "Max lines count in Monitor:", edtOptReqBufLen, gbInterface);
  chbAlwaysOnTop = NewCheckBox("chbAlwaysOnTop", "Stay on top", gbInterface);

  auto* grid = new QGridLayout(gbInterface);
  grid->addWidget(Label26, 0, 0);
  grid->addWidget(edtGUIServerAddr, 0, 1);
  grid->addWidget(Label27, 1, 0);
  grid->addWidget(edtServerGUIPort, 1, 1);
  grid->addWidget(lblOptReqBufLen, 2, 0);
  grid->addWidget(edtOptReqBufLen, 2, 1);
  grid->addWidget(chbAlwaysOnTop, 3, 1);
  // The empty third column takes the spare width, which keeps the boxes next to their captions.
  grid->setColumnStretch(2, 1);
}

void TOptionsPage::BuildServerGroup() {
  gbServerOptions = new QGroupBox(Translate(" Vantorix settings "), this);
  gbServerOptions->setObjectName(QStringLiteral("gbServerOptions"));
  QWidget* g = gbServerOptions;

  lblConnection = NewLabel("lblConnection", "Connection", g);
  lblRetrievingData = NewLabel("lblRetrievingData", "Retrieving data", g);
  lblCache = NewLabel("lblCache", "Cache", g);

  btnReload = new QPushButton(QIcon(QStringLiteral(":/icons/reload.svg")), Translate("Reload"), g);
  btnReload->setObjectName(QStringLiteral("btnReload"));
  btnReload->setToolTip(Translate("Get Vantorix settings"));
  edtServerPort = NewEdit<TMaskedEdit>("edtServerPort", g);
  Label11 = NewBoxLabel("Label11", "Vantorix HTTP(S) Port:", edtServerPort, g);
  edtGUIPort = NewEdit<TMaskedEdit>("edtGUIPort", g);
  Label15 = NewBoxLabel("Label15", "Vantorix GUI Port:", edtGUIPort, g);
  Label28 = NewLabel("Label28", "Settings in this group are applied only after restarting Vantorix", g);
  Label28->setWordWrap(true);
  QPalette notePalette = Label28->palette();
  // Disabled is left out for the same reason as in SectionHeader: the note greys out with the
  // group.
  for (auto group : {QPalette::Active, QPalette::Inactive})
    notePalette.setColor(group, QPalette::WindowText, kNoteColor);
  Label28->setPalette(notePalette);

  chbCacheOnly = NewCheckBox("chbCacheOnly", "From Cache Only", g);
  chbAnyVer = NewCheckBox("chbAnyVer", "Any version [HDD]", g);
  trMaxZoom = new QSlider(Qt::Horizontal, g);
  trMaxZoom->setObjectName(QStringLiteral("trMaxZoom"));
  trMaxZoom->setRange(0, kMaxZoomLevel);
  trMaxZoom->setPageStep(8);
  trMaxZoom->setTickPosition(QSlider::TicksBelow);
  trMaxZoom->setTickInterval(1);
  Label21 = NewBoxLabel("Label21", "to zoom level", trMaxZoom, g);
  lblMaxZoom = NewLabel("lblMaxZoom", "off", g);
  chbUpdateRoot = NewCheckBox("chbUpdateRoot", "Dont update dbRoot", g);

  edtTileCachePath = NewEdit<QLineEdit>("edtTileCachePath", g);
  Label23 = NewBoxLabel("Label23", "Tile cache path:", edtTileCachePath, g);
  edtFileCachePath = NewEdit<QLineEdit>("edtFileCachePath", g);
  Label24 = NewBoxLabel("Label24", "Web cache path:", edtFileCachePath, g);
  chbTestTiles = NewCheckBox("chbTestTiles", "Test tiles content", g);

  auto* column = new QVBoxLayout(g);

  column->addLayout(SectionHeader(lblConnection, g));
  auto* ports = new QGridLayout;
  ports->addWidget(Label11, 0, 0);
  ports->addWidget(edtServerPort, 0, 1);
  ports->addWidget(Label15, 1, 0);
  ports->addWidget(edtGUIPort, 1, 1);
  // Column 2 holds nothing and stretches, which pushes the reload button in column 3 to the right
  // edge. The note below spans all four columns.
  ports->setColumnStretch(2, 1);
  ports->addWidget(btnReload, 0, 3, Qt::AlignRight | Qt::AlignTop);
  ports->addWidget(Label28, 2, 0, 1, 4);
  column->addLayout(ports);

  column->addLayout(SectionHeader(lblRetrievingData, g));
  column->addWidget(chbCacheOnly);
  auto* zoom = new QHBoxLayout;
  zoom->addWidget(chbAnyVer);
  zoom->addWidget(Label21);
  zoom->addWidget(trMaxZoom, 1);
  zoom->addWidget(lblMaxZoom);
  column->addLayout(zoom);
  column->addWidget(chbUpdateRoot);

  column->addLayout(SectionHeader(lblCache, g));
  auto* paths = new QGridLayout;
  paths->addWidget(Label23, 0, 0);
  paths->addWidget(edtTileCachePath, 0, 1);
  paths->addWidget(Label24, 1, 0);
  paths->addWidget(edtFileCachePath, 1, 1);
  // Here the box column itself stretches, since a path can be long; ApplyFonts gives these two
  // boxes no fixed width.
  paths->setColumnStretch(1, 1);
  column->addLayout(paths);
  column->addWidget(chbTestTiles);
}

void TOptionsPage::SetTabOrder() {
  const QList<QWidget*> order = {
      edtGUIServerAddr, edtServerGUIPort, edtOptReqBufLen, chbAlwaysOnTop,   //
      btnReload,        edtServerPort,    edtGUIPort,      chbCacheOnly,     //
      chbAnyVer,        trMaxZoom,        chbUpdateRoot,   edtTileCachePath,  //
      edtFileCachePath, chbTestTiles};
  // The pairs must be set from front to back. Each call places the second widget right after the
  // first, so moving a widget after its successor was placed would break the chain.
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// Sizes that follow the page's font: the bold section captions, the small note and the width
// of the zoom label, which fits its widest text so the track bar never jumps.
void TOptionsPage::ApplyFonts() {
  // Both derived fonts start from the page's font and not from the label's own. ApplyFonts runs
  // again on every font change, and a size taken from Label28 would shrink a little more each
  // time.
  QFont bold = font();
  bold.setBold(true);
  for (QLabel* caption : {lblConnection, lblRetrievingData, lblCache}) caption->setFont(bold);

  QFont small = font();
  // A font carries its size either in pixels or in points, and pixelSize() is -1 for the latter. A
  // 13 pixel font gives 11 and a 9 point font gives 7.5; the lower bound of 1 keeps the size
  // valid, as Qt refuses zero and below.
  if (small.pixelSize() > 0)
    small.setPixelSize(std::max(1, small.pixelSize() - 2));
  else
    small.setPointSizeF(std::max(1.0, small.pointSizeF() - 1.5));
  Label28->setFont(small);

  const QFontMetrics metrics(lblMaxZoom->font());
  int width = metrics.horizontalAdvance(MaxZoomText(kMaxZoomLevel));
  width = std::max(width, metrics.horizontalAdvance(MaxZoomText(0)));
  // The wider of the two texts plus one average character as a margin.
  lblMaxZoom->setFixedWidth(width + metrics.averageCharWidth());

  // Boxes as wide as what they hold, plus room for the frame and the cursor.
  const QFontMetrics boxMetrics(edtServerPort->font());
  const int padding = 4 * boxMetrics.averageCharWidth();
  for (QLineEdit* box : {static_cast<QLineEdit*>(edtServerGUIPort),
                         static_cast<QLineEdit*>(edtServerPort),
                         static_cast<QLineEdit*>(edtGUIPort), edtOptReqBufLen})
    box->setFixedWidth(boxMetrics.horizontalAdvance(QStringLiteral("0000000")) + padding);
  edtGUIServerAddr->setFixedWidth(
      boxMetrics.horizontalAdvance(QStringLiteral("000.000.000.000")) + padding);
}

void TOptionsPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // ApplyFonts sets fonts on child widgets only, so the page receives no new FontChange from it
  // and the call does not repeat itself.
  if (event->type() == QEvent::FontChange) ApplyFonts();
}

void TOptionsPage::ConnectHandlers() {
  // These boxes are committed on leaving and have no textChanged handler, so setting their text
  // from code stores nothing.
  for (QLineEdit* box : {edtGUIServerAddr, static_cast<QLineEdit*>(edtServerGUIPort),
                         edtOptReqBufLen})
    WatchFocusOut(box);
  for (QLineEdit* box : {static_cast<QLineEdit*>(edtServerPort),
                         static_cast<QLineEdit*>(edtGUIPort), edtTileCachePath,
                         edtFileCachePath}) {
    WatchFocusOut(box);
    // textChanged also fires for setText from code, which is why editSetChangeFlag checks
    // Updating() first.
    connect(box, &QLineEdit::textChanged, this, [this, box] { editSetChangeFlag(box); });
  }
  // A longer stored address was let in whole; what the user shortens stays shortened.
  connect(edtGUIServerAddr, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Lowers the raised limit as the text gets shorter. With a stored address of 20 characters,
    // deleting two brings the limit to 18; at 12 characters it is back at 15, and from then on the
    // handler does nothing.
    if (edtGUIServerAddr->maxLength() > kServerAddrMaxLength)
      edtGUIServerAddr->setMaxLength(std::max<int>(kServerAddrMaxLength, text.size()));
  });
  // clicked comes from the user's action and not from setChecked, so ShowControls can set these
  // boxes without calling the handler.
  for (QCheckBox* box : {chbCacheOnly, chbAnyVer, chbUpdateRoot, chbTestTiles})
    connect(box, &QCheckBox::clicked, this, [this, box] { checkOptionChanged(box); });
  // Unlike clicked, valueChanged also fires when code moves the slider; trMaxZoomChange has to
  // sort that out itself.
  connect(trMaxZoom, &QSlider::valueChanged, this, &TOptionsPage::trMaxZoomChange);
  connect(btnReload, &QPushButton::clicked, this, &TOptionsPage::btnReloadClick);
  connect(chbAlwaysOnTop, &QCheckBox::clicked, this, &TOptionsPage::chbAlwaysOnTopClick);
}

void TOptionsPage::WatchFocusOut(QWidget* box) { box->installEventFilter(this); }

// Commits a watched box when the focus leaves it. It returns false for each FocusOut, so the box
// still receives the event and can finish its own handling, such as hiding the cursor.
bool TOptionsPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::FocusOut) return QWidget::eventFilter(watched, event);
  // Only leaving the box counts: not the window losing activation, nor a popup opening.
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
  // A handler may move the focus itself, for instance by opening a dialog. The FocusOut that this
  // raises passes through without starting a second commit inside the first.
  if (inFocusOut_) return false;
  inFocusOut_ = true;
  const QString name = watched->objectName();
  // The two address boxes and the line count belong to the client settings. The remaining watched
  // boxes are the server's four, which editOptionChanged tells apart.
  if (name == QLatin1String("edtGUIServerAddr") || name == QLatin1String("edtServerGUIPort"))
    edtGUITextOptionChanged(watched);
  else if (name == QLatin1String("edtOptReqBufLen"))
    emit reqBufLenExit(edtOptReqBufLen->text());
  else
    editOptionChanged(watched);
  inFocusOut_ = false;
  return false;
}

void TOptionsPage::LoadClientSettings() {
  const TClientSettingsTexts texts = clientSettings_.StartTexts();
  // Goes through SetServerAddrText and not setText, because the box's limit may have to grow
  // first.
  SetServerAddrText(texts.ServerAddr);
  edtServerGUIPort->setText(texts.GUIPort);
  edtOptReqBufLen->setText(texts.ReqBufLen);
  chbAlwaysOnTop->setChecked(texts.OnTop);
}

// The box takes at most 15 characters from the user, but shows a longer stored address
// whole, so that leaving the box never cuts it.
void TOptionsPage::SetServerAddrText(const QString& text) {
  // The limit comes before the text, since setText cuts to it. An address of 22 characters raises
  // it to 22, one of 9 leaves it at 15.
  edtGUIServerAddr->setMaxLength(std::max<int>(kServerAddrMaxLength, text.size()));
  edtGUIServerAddr->setText(text);
}

void TOptionsPage::edtGUITextOptionChanged(QObject* sender) {
  if (sender == edtGUIServerAddr) {
    const QString shown = clientSettings_.LeaveServerAddr(Label26->text(), edtGUIServerAddr->text());
    // The logic answers with the text to show. The box is written only when that differs, which
    // leaves the cursor and the undo history alone otherwise.
    if (shown != edtGUIServerAddr->text()) SetServerAddrText(shown);
  } else if (sender == edtServerGUIPort) {
    // The five-position text is used for the call and for the comparison, so both sides treat
    // blanks alike.
    const QString typed = edtServerGUIPort->MaskedText();
    const QString shown = clientSettings_.LeaveGUIPort(Label27->text(), typed);
    if (shown != typed) edtServerGUIPort->setText(shown);
  }
}

void TOptionsPage::chbAlwaysOnTopClick(bool checked) {
  // Passed on before the signal goes out, so a slot that asks clientSettings_ finds the new state.
  clientSettings_.SetOnTop(checked);
  emit alwaysOnTopChanged(checked);
}

namespace {

// The box's text as the logic reads it: the five positions of a port box, blanks included.
QString BoxText(QObject* box) {
  // The masked case is tested first because a TMaskedEdit is a QLineEdit too, and text() would
  // drop its blanks. The cast below it relies on callers passing line edits only.
  if (auto* masked = qobject_cast<TMaskedEdit*>(box)) return masked->MaskedText();
  return static_cast<QLineEdit*>(box)->text();
}

}  // namespace

void TOptionsPage::editSetChangeFlag(QObject* sender) {
  // Text that ShowControls writes arrives here as well, through textChanged, and must not be
  // marked as an edit by the user.
  if (serverOptions_.Updating()) return;
  const QString name = sender->objectName();
  const QString text = BoxText(sender);
  if (name == QLatin1String("edtServerPort"))
    serverOptions_.EditSetChangeFlag(TServerTextBox::ServerPort, text);
  else if (name == QLatin1String("edtGUIPort"))
    serverOptions_.EditSetChangeFlag(TServerTextBox::GuiPort, text);
  else if (name == QLatin1String("edtTileCachePath"))
    serverOptions_.EditSetChangeFlag(TServerTextBox::TileCachePath, text);
  else if (name == QLatin1String("edtFileCachePath"))
    serverOptions_.EditSetChangeFlag(TServerTextBox::FileCachePath, text);
}

// Commits one server box: finds its identifier and caption by object name, lets the logic judge
// the text, then shows whatever the logic changed.
void TOptionsPage::editOptionChanged(QObject* sender) {
  const QString name = sender->objectName();
  TServerTextBox box;
  QLabel* caption;
  if (name == QLatin1String("edtServerPort")) {
    box = TServerTextBox::ServerPort;
    caption = Label11;
  } else if (name == QLatin1String("edtGUIPort")) {
    box = TServerTextBox::GuiPort;
    caption = Label15;
  } else if (name == QLatin1String("edtTileCachePath")) {
    box = TServerTextBox::TileCachePath;
    caption = Label23;
  } else if (name == QLatin1String("edtFileCachePath")) {
    box = TServerTextBox::FileCachePath;
    caption = Label24;
  } else {
    // An unknown name has to leave here, as box and caption are still unset.
    return;
  }
  // A copy, not a reference: the next call can change the logic's state, and ShowControls needs
  // the old values to find the differences.
  const TServerOptionsControls before = serverOptions_.Controls();
  serverOptions_.EditOptionChanged(box, BoxText(sender), caption->text());
  // With false, a widget whose value in the logic did not change is left alone, so text typed
  // elsewhere is not overwritten.
  ShowControls(before, false);
}

void TOptionsPage::checkOptionChanged(QObject* sender) {
  if (serverOptions_.Updating()) return;
  const QString name = sender->objectName();
  TServerCheckBox box;
  if (name == QLatin1String("chbCacheOnly"))
    box = TServerCheckBox::CacheOnly;
  else if (name == QLatin1String("chbAnyVer"))
    box = TServerCheckBox::AnyVersion;
  else if (name == QLatin1String("chbUpdateRoot"))
    box = TServerCheckBox::UpdateRoot;
  else if (name == QLatin1String("chbTestTiles"))
    box = TServerCheckBox::TestTiles;
  else
    return;
  const TServerOptionsControls before = serverOptions_.Controls();
  // By the time clicked is sent the box has already switched, so isChecked() is the new state.
  serverOptions_.CheckOptionChanged(box, static_cast<QCheckBox*>(sender)->isChecked());
  ShowControls(before, false);
}

void TOptionsPage::trMaxZoomChange(int position) {
  // Stops the setValue call in ShowControls from coming back as a move by the user.
  if (serverOptions_.Updating()) return;
  const TServerOptionsControls before = serverOptions_.Controls();
  serverOptions_.MaxZoomChange(position);
  ShowControls(before, false);
}

void TOptionsPage::btnReloadClick() { serverOptions_.Reload(); }

void TOptionsPage::HandleOptions(TSocThread*, const TServerConfig* config) {
  // Without a configuration the widgets keep what they show.
  if (config == nullptr) return;
  serverOptions_.HandleOptions(*config);
  // The logic has already taken the configuration over, so comparing before with now would find no
  // difference; true makes every widget follow.
  ShowControls(serverOptions_.Controls(), true);
}

void TOptionsPage::CommitPendingMaxZoom() { serverOptions_.CommitPendingMaxZoom(); }

void TOptionsPage::SetServerGroupEnabled(bool enabled) {
  if (gbServerOptions->isEnabled() != enabled) gbServerOptions->setEnabled(enabled);
}

// Writes the logic's state into the widgets: all of it, or only the values that differ from
// before.
void TOptionsPage::ShowControls(const TServerOptionsControls& before, bool all) {
  // Lasts to the end of the function. setText and setValue send their signals at once, so the
  // handlers run inside this scope, see Updating() and return.
  TServerOptionsLogic::TUpdatingScope updating(serverOptions_);
  const TServerOptionsControls& now = serverOptions_.Controls();
  const auto text = [all](QLineEdit* box, const QString& was, const QString& is) {
    // The second test skips a box that already shows the value, because setText would move the
    // cursor to the end. BoxText compares a port box by its five positions, blanks included.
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
  check(chbUpdateRoot, before.DontUpdateRoot, now.DontUpdateRoot);
  check(chbAnyVer, before.AnyVersion, now.AnyVersion);
  check(chbTestTiles, before.TestTiles, now.TestTiles);
  if (all || before.DontUpdateRootEnabled != now.DontUpdateRootEnabled)
    chbUpdateRoot->setEnabled(now.DontUpdateRootEnabled);
  // The slider and its label are compared separately, so a new label text appears even when the
  // position stays the same.
  if (all || before.MaxZoom != now.MaxZoom) trMaxZoom->setValue(now.MaxZoom);
  if (all || before.MaxZoomLabel != now.MaxZoomLabel) lblMaxZoom->setText(now.MaxZoomLabel);
}
