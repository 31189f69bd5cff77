// SPDX-License-Identifier: GPL-3.0-or-later
#include "keys_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "language_ui/key_names.h"
#include "localization/gnugettext.h"

namespace {

// Descriptions wrap beyond this many average characters, so the dialog does not run wide.
constexpr int kWhatChars = 48;

}  // namespace

TKeysDialog::TKeysDialog(const std::vector<TKeyRow>& rows, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgKeys"));
  setWindowTitle(Translate("Keyboard shortcuts"));
  setAccessibleName(windowTitle());

  tblKeys = new QTableWidget(static_cast<int>(rows.size()), ColumnCount, this);
  tblKeys->setObjectName(QStringLiteral("tblKeys"));
  tblKeys->setAccessibleName(Translate("Keyboard shortcuts"));
  tblKeys->setHorizontalHeaderLabels({Translate("Keys"), Translate("Action")});
  tblKeys->verticalHeader()->hide();
  tblKeys->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblKeys->setSelectionBehavior(QAbstractItemView::SelectRows);
  tblKeys->setSelectionMode(QAbstractItemView::SingleSelection);
  tblKeys->setTabKeyNavigation(false);
  tblKeys->setShowGrid(false);
  tblKeys->setWordWrap(true);
  tblKeys->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (int row = 0; row < tblKeys->rowCount(); ++row) {
    const TKeyRow& keyRow = rows[static_cast<std::size_t>(row)];
    auto* keys = new QTableWidgetItem(KeyNames(keyRow.Keys));
    auto* what = new QTableWidgetItem(keyRow.What);
    for (QTableWidgetItem* item : {keys, what}) {
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    tblKeys->setItem(row, colKeys, keys);
    tblKeys->setItem(row, colWhat, what);
  }
  // The keys never wrap: their column follows its longest entry; the rows follow the wrapping.
  QHeaderView* columns = tblKeys->horizontalHeader();
  columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  columns->setSectionResizeMode(colKeys, QHeaderView::ResizeToContents);
  columns->setSectionResizeMode(colWhat, QHeaderView::Stretch);
  tblKeys->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // A screen reader starts at the first row; nothing is highlighted until the user moves.
  if (tblKeys->rowCount() > 0)
    tblKeys->selectionModel()->setCurrentIndex(tblKeys->model()->index(0, colKeys),
                                               QItemSelectionModel::NoUpdate);

  btnsClose = new QDialogButtonBox(QDialogButtonBox::Close, this);
  btnsClose->setObjectName(QStringLiteral("btnsClose"));
  QPushButton* close = btnsClose->button(QDialogButtonBox::Close);
  close->setDefault(true);  // Enter closes, wherever the focus is
  connect(btnsClose, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tblKeys, 1);
  layout->addWidget(btnsClose);

  // Wide enough for the keys and a description of kWhatChars on one line, high enough for
  // every row, but never past the screen.
  ensurePolished();  // measured with the style's margins and the dialog's font
  tblKeys->ensurePolished();
  const QFontMetrics metrics = tblKeys->fontMetrics();
  // QTableView hides these; the view's own are public.
  const QAbstractItemView* view = tblKeys;
  const int keysWidth = view->sizeHintForColumn(colKeys);
  int whatWidth = 0;
  for (int row = 0; row < tblKeys->rowCount(); ++row)
    whatWidth = std::max(whatWidth, metrics.horizontalAdvance(tblKeys->item(row, colWhat)->text()));
  whatWidth = std::min(whatWidth, metrics.averageCharWidth() * kWhatChars) +
              2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int frame = 2 * tblKeys->frameWidth();
  tblKeys->setMinimumWidth(keysWidth + metrics.averageCharWidth() * 16 + scrollBar + frame);
  tblKeys->horizontalHeader()->resizeSection(colWhat, whatWidth);
  int rowsHeight = tblKeys->horizontalHeader()->sizeHint().height() + frame;
  for (int row = 0; row < tblKeys->rowCount(); ++row)
    rowsHeight +=
        std::max(view->sizeHintForRow(row), tblKeys->verticalHeader()->minimumSectionSize());
  tblKeys->setMinimumHeight(std::min(rowsHeight, metrics.height() * 8));
  QSize size(keysWidth + whatWidth + scrollBar + frame, rowsHeight);
  size += QSize(layout->contentsMargins().left() + layout->contentsMargins().right(),
                layout->contentsMargins().top() + layout->contentsMargins().bottom() +
                    layout->spacing() + btnsClose->sizeHint().height());
  if (const QScreen* where = parent != nullptr ? parent->screen() : screen())
    size = size.boundedTo(where->availableGeometry().size() * 9 / 10);
  resize(size.expandedTo(minimumSizeHint()));
}
