// SPDX-License-Identifier: GPL-3.0-or-later
#include "server_option_fates.h"

#include <QStringList>

#include <algorithm>

#include "localization/gnugettext.h"
#include "server_options_logic.h"

namespace {

// Paths come from the server: as many characters as a marker beside its box can hold.
constexpr qsizetype kShownPathLength = 48;

bool IsCheckBox(TServerOptionControl control) {
  switch (control) {
    case TServerOptionControl::CacheOnly:
    case TServerOptionControl::AnyVersion:
    case TServerOptionControl::UpdateRoot:
    case TServerOptionControl::TestTiles: return true;
    default: return false;
  }
}

// One line of printable text whatever the server sent, shortened in the middle; a character
// pair is never cut in two.
QString PlainOneLine(const QString& text) {
  QString plain;
  plain.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      plain += c;
      plain += text[++i];
    } else if (c.isSurrogate() || (!c.isPrint() && c != u' ')) {
      plain += QChar::ReplacementCharacter;
    } else {
      plain += c;
    }
  }
  if (plain.size() <= kShownPathLength) return plain;
  qsizetype head = kShownPathLength / 2;
  qsizetype tail = kShownPathLength - head - 1;
  if (plain[head - 1].isHighSurrogate()) --head;
  if (plain[plain.size() - tail].isLowSurrogate()) --tail;
  return plain.left(head) + QChar(0x2026) + plain.right(tail);
}

}  // namespace

QString ShownOptionValue(TServerOptionControl control, const QString& value) {
  if (IsCheckBox(control)) return value == QLatin1String("1") ? Translate("on") : Translate("off");
  switch (control) {
    case TServerOptionControl::MaxZoom: return MaxZoomText(value.toInt());
    case TServerOptionControl::TileCachePath:
    case TServerOptionControl::FileCachePath:
      return QStringLiteral("\"%1\"").arg(PlainOneLine(value));
    default: return PlainOneLine(value);
  }
}

TServerOptionFates::TServerOptionFates(std::function<qint64()> clockMs)
    : FClockMs(std::move(clockMs)) {}

TServerOptionFates::TEntry& TServerOptionFates::Entry(TServerOptionControl control) {
  return FEntries[static_cast<std::size_t>(control)];
}

const TServerOptionFates::TEntry& TServerOptionFates::Entry(TServerOptionControl control) const {
  return FEntries[static_cast<std::size_t>(control)];
}

void TServerOptionFates::NoteSession(TEntry& entry, const TLinkSession& session) {
  if (session.Connects != entry.AtSend.Connects) entry.Asked = true;
  if (session.Oks == entry.AtSend.Oks || entry.OkSeen) return;
  entry.OkSeen = entry.Asked = true;
  // Counted from the OK itself, however late a poll notices it; a connection lost since then
  // has already started the count afresh.
  if (!entry.AnswerDueMs && session.Connected && session.Connects == entry.AtSend.Connects)
    entry.AnswerDueMs = session.LastOkMs + kFateAnswerMs;
}

void TServerOptionFates::Sent(TServerOptionControl control, const QString& value,
                              const TLinkSession& session) {
  if (static_cast<std::size_t>(control) >= FEntries.size()) return;
  TEntry& entry = Entry(control);
  entry = TEntry{};
  entry.Fate = TOptionFate::Waiting;
  entry.Sent = value;
  entry.AtSend = session;
  std::erase(FNewlyNotApplied, control);
}

void TServerOptionFates::Reloaded() {
  // The group, and with it the button, is usable only while the link is up.
  const qint64 now = FClockMs();
  for (TEntry& entry : FEntries) {
    if (entry.Fate != TOptionFate::Waiting) continue;
    entry.Asked = true;
    entry.AnswerDueMs = now + kFateAnswerMs;
  }
}

void TServerOptionFates::Reported(const TServerOptionValues& values, const TLinkSession& session) {
  FLastReported = values;
  const qint64 now = FClockMs();
  for (std::size_t i = 0; i < FEntries.size(); ++i) {
    TEntry& entry = FEntries[i];
    if (entry.Fate == TOptionFate::NotApplied) {
      // A report that crossed the command on its way made the verdict; the later ones correct
      // it.
      if (values[i] == entry.Sent) {
        entry.Fate = TOptionFate::Applied;
        entry.AppliedAtMs = now;
        std::erase(FNewlyNotApplied, static_cast<TServerOptionControl>(i));
      } else {
        entry.Reported = values[i];
      }
      continue;
    }
    if (entry.Fate != TOptionFate::Waiting) continue;
    NoteSession(entry, session);
    if (values[i] == entry.Sent) {
      // Even a report asked for before the command: the server holds the value either way.
      entry.Fate = TOptionFate::Applied;
      entry.AppliedAtMs = now;
    } else if (entry.Asked) {
      NotApplied(static_cast<TServerOptionControl>(i), values[i]);
    }
    // Otherwise the report may answer a request older than the command: the verdict waits.
  }
}

void TServerOptionFates::Poll(const TLinkSession& session) {
  const qint64 now = FClockMs();
  for (std::size_t i = 0; i < FEntries.size(); ++i) {
    TEntry& entry = FEntries[i];
    if (entry.Fate == TOptionFate::Applied) {
      if (now - entry.AppliedAtMs >= kFateAppliedMs) entry = TEntry{};
      continue;
    }
    if (entry.Fate != TOptionFate::Waiting) continue;
    NoteSession(entry, session);
    // The link drops what it had queued when it connects again, and asks anew then: the time
    // for an answer starts once it is back.
    if (!session.Connected) {
      entry.AnswerDueMs.reset();
      continue;
    }
    if (entry.Asked && !entry.AnswerDueMs) entry.AnswerDueMs = now + kFateAnswerMs;
    if (entry.AnswerDueMs && now >= *entry.AnswerDueMs)
      NotApplied(static_cast<TServerOptionControl>(i), FLastReported[i]);
  }
}

void TServerOptionFates::NotApplied(TServerOptionControl control, const QString& reported) {
  TEntry& entry = Entry(control);
  entry.Fate = TOptionFate::NotApplied;
  entry.Reported = reported;
  entry.AnswerDueMs.reset();
  FNewlyNotApplied.push_back(control);
}

TOptionFate TServerOptionFates::Fate(TServerOptionControl control) const {
  return Entry(control).Fate;
}

QString TServerOptionFates::Text(TServerOptionControl control) const {
  const TEntry& entry = Entry(control);
  switch (entry.Fate) {
    case TOptionFate::None: return {};
    case TOptionFate::Waiting: return Translate("sent, waiting");
    case TOptionFate::Applied: return Translate("applied");
    case TOptionFate::NotApplied:
      return Translate("not applied: the server reports %1")
          .arg(ShownOptionValue(control, entry.Reported));
  }
  return {};
}

QString TServerOptionFates::StatusText(TServerOptionControl control, const QString& caption) const {
  return Translate("Not applied (%1): the server reports %2")
      .arg(caption, ShownOptionValue(control, Entry(control).Reported));
}

bool TServerOptionFates::Running() const {
  return std::any_of(FEntries.begin(), FEntries.end(), [](const TEntry& entry) {
    return entry.Fate == TOptionFate::Waiting || entry.Fate == TOptionFate::Applied;
  });
}

qint64 TServerOptionFates::MsToNextPoll() const {
  const qint64 now = FClockMs();
  qint64 wait = kFatePollMs;
  for (const TEntry& entry : FEntries) {
    if (entry.Fate == TOptionFate::Applied)
      wait = std::min(wait, entry.AppliedAtMs + kFateAppliedMs - now);
    else if (entry.Fate == TOptionFate::Waiting && entry.AnswerDueMs)
      wait = std::min(wait, *entry.AnswerDueMs - now);
  }
  return std::max<qint64>(wait, 0);
}

std::vector<TServerOptionControl> TServerOptionFates::TakeNewlyNotApplied() {
  std::vector<TServerOptionControl> taken;
  taken.swap(FNewlyNotApplied);
  return taken;
}
