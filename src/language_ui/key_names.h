// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Key names as the user reads them: one place for the hints, the filter box and the list of
// keys, so that each language names a key the same way everywhere. The names are the desktop's
// (QKeySequence::NativeText), translated by Qt's own catalog ("Space" is «Пробел» in Russian).
#include <QKeySequence>
#include <QList>
#include <QString>

QString KeyName(const QKeySequence& keys);
// Several keys that do one thing, in one text: "Ctrl+Tab, Ctrl+Shift+Tab".
QString KeyNames(const QList<QKeySequence>& keys);
// A control's hint with the key that does the same: "Clear list (Ctrl+L)".
QString WithKeyName(const QString& caption, const QKeySequence& keys);
