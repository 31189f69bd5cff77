// SPDX-License-Identifier: GPL-3.0-or-later
#include "key_names.h"

#include <QStringList>

// Turns key sequences into display text; KeyNames and WithKeyName both build on KeyName, so its
// format applies throughout.
QString KeyName(const QKeySequence& keys) { return keys.toString(QKeySequence::NativeText); }

QString KeyNames(const QList<QKeySequence>& keys) {
  QStringList names;
  for (const QKeySequence& k : keys) names << KeyName(k);
  return names.join(QStringLiteral(", "));
}

QString WithKeyName(const QString& caption, const QKeySequence& keys) {
  // The two-argument arg() fills both places in one pass, so a "%2" inside the caption stays as it
  // is.
  return QStringLiteral("%1 (%2)").arg(caption, KeyName(keys));
}
