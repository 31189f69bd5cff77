// SPDX-License-Identifier: GPL-3.0-or-later
#include "filter_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QToolButton>

#include "language_ui/key_names.h"
#include "localization/gnugettext.h"
#include "resources/resources.h"

namespace {

// Builds the filter box and its six toggles and tells the owner when the filter they make has
// changed. An edit starts a single-shot timer whose end emits filterChanged, while Enter, Esc and
// a toggle cut the wait short. The signal carries no data: the receiver calls Filter(), which
// reads the controls as they are then. FFilling silences the controls while SetFilter fills them,
// so that one signal covers the whole change.
QWidget* Separator(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedWidth(8);
  return line;
}

}  // namespace

TFilterBar::TFilterBar(QWidget* parent) : QWidget(parent) {
  InitResources();
  setObjectName(QStringLiteral("pnlFilter"));
  edtFilter = new QLineEdit(this);
  edtFilter->setObjectName(QStringLiteral("edtFilter"));
  edtFilter->setAccessibleName(N_("Filter"));
  edtFilter->setPlaceholderText(
      WithKeyName(Translate("Filter"), QKeySequence(Qt::CTRL | Qt::Key_F)));
  edtFilter->setToolTip(
      N_("Words that all must match the URL; -word excludes, host:, code:404, code:5xx, is:error, "
         "tile:z/x/y, z:10-14, layer:"));
  edtFilter->setClearButtonEnabled(true);
  // Lets eventFilter see Esc before the box handles it.
  edtFilter->installEventFilter(this);

  tbShowRunning = MakeToggle("tbShowRunning", N_("Downloading"), "filter_running");
  tbShowReady = MakeToggle("tbShowReady", N_("Ready"), "filter_ready");
  tbShowError = MakeToggle("tbShowError", N_("Error"), "filter_error");
  tbFromNet = MakeToggle("tbFromNet", N_("Network only"), "filter_net");
  tbFromCache = MakeToggle("tbFromCache", N_("Cache only"), "filter_cache");
  tbFromBoth = MakeToggle("tbFromBoth", N_("Network and cache"), "filter_both");

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(edtFilter, 1);
  row->addWidget(Separator(this));
  for (QToolButton* b : {tbShowRunning, tbShowReady, tbShowError}) row->addWidget(b);
  row->addWidget(Separator(this));
  for (QToolButton* b : {tbFromNet, tbFromCache, tbFromBoth}) row->addWidget(b);

  // Each call places its second widget right after its first, so the chain has to be built from
  // left to right.
  setTabOrder(edtFilter, tbShowRunning);
  QWidget* previous = tbShowRunning;
  for (QToolButton* b : {tbShowReady, tbShowError, tbFromNet, tbFromCache, tbFromBoth}) {
    setTabOrder(previous, b);
    previous = b;
  }

  FTyping = new QTimer(this);
  FTyping->setSingleShot(true);
  FTyping->setInterval(kTypingPauseMs);
  connect(FTyping, &QTimer::timeout, this, &TFilterBar::filterChanged);
  // textChanged, unlike textEdited, also fires for setText() and clear(), so the hint follows text
  // set by program too.
  connect(edtFilter, &QLineEdit::textChanged, this, &TFilterBar::TextEdited);
  connect(edtFilter, &QLineEdit::returnPressed, this, &TFilterBar::ReportTyping);
}

// Rebuilds the hint from the saved original each time, so notes about ignored words never pile up
// and the plain hint returns once none is ignored. The text is parsed at every edit for this; only
// the report waits for the timer.
void TFilterBar::TextEdited() {
  // The terms past the limit are named in the box's hint while they are there.
  if (FToolTip.isEmpty()) FToolTip = edtFilter->toolTip();
  const int ignored = Filter().IgnoredTerms();
  const QString tip =
      ignored == 0
          ? FToolTip
          : FToolTip + u'\n' +
                TranslatePlural(
                    "Only the first %1 different words are used; %2 more is "
                    "ignored.",
                    "Only the first %1 different words are used; %2 more are "
                    "ignored.",
                    ignored)
                    .arg(QLocale().toString(TUrlFilter::kMaxTerms), QLocale().toString(ignored));
  if (edtFilter->toolTip() != tip) edtFilter->setToolTip(tip);
  // Starting a running timer restarts it: keys at 0, 100 and 200 ms give one report, at about 350
  // ms.
  if (!FFilling) FTyping->start();
}

// A running timer is the mark of text not reported yet; without one this does nothing, so it may
// be called at any time.
void TFilterBar::ReportTyping() {
  if (!FTyping->isActive()) return;
  // Stopped before the signal, so that the same text is not reported again when the pause ends.
  FTyping->stop();
  emit filterChanged();
}

// The icon argument is a bare name: "filter_net" loads ":/icons/filter_net.svg". The caption
// serves as both tool tip and accessible name, as the button shows only its icon.
QToolButton* TFilterBar::MakeToggle(const char* name, const QString& caption, const char* icon) {
  auto* button = new QToolButton(this);
  button->setObjectName(QString::fromLatin1(name));
  button->setCheckable(true);
  button->setAutoRaise(true);
  button->setToolTip(caption);
  button->setAccessibleName(caption);
  button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon))));
  button->setIconSize(QSize(16, 16));
  // toggled, not clicked: a screen reader's toggle action changes the button without a click.
  connect(button, &QToolButton::toggled, this, [this] {
    // SetFilter reports once itself after all the buttons are set.
    if (FFilling) return;
    FTyping->stop();  // the report below carries the text as well
    emit filterChanged();
  });
  return button;
}

// Adds one bit for each checked button, states and sources in separate masks; SetFilter reads the
// same bits back.
TFilterToggles TFilterBar::Toggles() const {
  TFilterToggles toggles;
  if (tbShowRunning->isChecked()) toggles.States |= kShowRunning;
  if (tbShowReady->isChecked()) toggles.States |= kShowReady;
  if (tbShowError->isChecked()) toggles.States |= kShowError;
  if (tbFromNet->isChecked()) toggles.Sources |= kFromNet;
  if (tbFromCache->isChecked()) toggles.Sources |= kFromCache;
  if (tbFromBoth->isChecked()) toggles.Sources |= kFromBoth;
  return toggles;
}

// Made anew on each call from the live text, so it includes typing that has not been reported yet.
TUrlFilter TFilterBar::Filter() const { return TUrlFilter(edtFilter->text(), Toggles()); }

// Emits filterChanged even when the text and toggles are the same as before.
void TFilterBar::SetFilter(const QString& text, TFilterToggles toggles) {
  FFilling = true;
  // Still runs TextEdited, which updates the hint but leaves the timer alone while FFilling is
  // set.
  edtFilter->setText(text);
  tbShowRunning->setChecked(toggles.States & kShowRunning);
  tbShowReady->setChecked(toggles.States & kShowReady);
  tbShowError->setChecked(toggles.States & kShowError);
  tbFromNet->setChecked(toggles.Sources & kFromNet);
  tbFromCache->setChecked(toggles.Sources & kFromCache);
  tbFromBoth->setChecked(toggles.Sources & kFromBoth);
  FFilling = false;
  // Drops a report still pending from earlier typing, as the signal below covers it.
  FTyping->stop();
  emit filterChanged();
}

bool TFilterBar::eventFilter(QObject* watched, QEvent* event) {
  // Esc in the box clears it, at once: no more typing is to be waited for.
  if (watched == edtFilter && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !edtFilter->text().isEmpty()) {
    // clear() runs TextEdited, which starts the timer; ReportTyping needs it running to emit at
    // once.
    edtFilter->clear();
    ReportTyping();
    // Swallows the key, so this Esc does nothing else; in an empty box it passes on as usual.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
