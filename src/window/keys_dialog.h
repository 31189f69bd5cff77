// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list of the window's keys (F1): one row per action, its keys in a column as wide as the
// longest of them, the description wrapping in a column of its own. A table, so that a screen
// reader walks it row by row; Esc and Enter close it.
#include <QDialog>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <vector>

class QDialogButtonBox;
class QTableWidget;

// One action and the keys that do it.
struct TKeyRow {
  QList<QKeySequence> Keys;
  QString What;
};

class TKeysDialog : public QDialog {
  Q_OBJECT
 public:
  enum { colKeys, colWhat, ColumnCount };

  explicit TKeysDialog(const std::vector<TKeyRow>& rows, QWidget* parent = nullptr);

  QTableWidget* tblKeys = nullptr;
  QDialogButtonBox* btnsClose = nullptr;
};
