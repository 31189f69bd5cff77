#include "url_list_model.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

#include <algorithm>

#include "localization/gnugettext.h"

namespace {

const QString& Space() {
  static const QString space(QStringLiteral(" "));
  return space;
}

// A filled cell never shows an empty text.
QString Filled(const QString& text) { return text.isEmpty() ? Space() : text; }

QColor WindowColor() {
  // What the platform calls the window colour: the background of lists and edits.
  return qGuiApp != nullptr ? QGuiApplication::palette().color(QPalette::Base) : QColor(Qt::white);
}

}  // namespace

TUrlListModel::TUrlListModel(QObject* parent)
    : QAbstractTableModel(parent),
      FColors(MakeRowColorTable(WindowColor())),
      FClock([] { return QTime::currentTime(); }) {
  FRows.emplace_back();
  SetUrlGridTitles();
}

TUrlListModel::~TUrlListModel() = default;

void TUrlListModel::SetUrlGridTitles() {
  const QString blank(QStringLiteral(" "));
  FTitles = {QStringLiteral(" \u2116"),  blank + Translate("Time"),    QStringLiteral(" URL"),
             blank + Translate("Total"), blank + Translate("Inet"),    blank + Translate("Cache"),
             blank + Translate("State"), blank + Translate("Response")};
  FDownloadingText = Translate("Downloading...");
  FReadyText = Translate("Ready");
  FErrorText = Translate("Error");
  FCutMark = QStringLiteral(" \u2026 ") + Translate("[cut: %1 bytes]");
  FTimeSeparator = TimeSeparator(QLocale());
  emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void TUrlListModel::SetClock(std::function<QTime()> clock) { FClock = std::move(clock); }

TUrlListModel::TUrlRow TUrlListModel::StartedRow(const TUrlData& data) const {
  TUrlRow row;
  row.HasInfo = true;
  row.Info.Id = data.Id;
  row.Number = FUrlRowCounter;
  const QTime now = FClock();
  row.TimeSecs = now.isValid() ? now.msecsSinceStartOfDay() / 1000 : 0;
  row.Url = KeptText(data.Url, FCutMark);
  return row;
}

void TUrlListModel::ApplyFinished(TUrlRow& row, const TUrlData& data) {
  TUrlRow finished = row;
  finished.Info.IsError = IsError(data);
  finished.Info.Finished = true;
  finished.Info.FromInet = data.InetBytes != 0;
  finished.Info.FromCache = data.CacheBytes != 0;
  finished.Info.FilePath = KeptText(data.FilePath, FCutMark);
  finished.InetBytes = data.InetBytes;
  finished.CacheBytes = data.CacheBytes;
  finished.Response = ResponseText(data, FCutMark);
  ReplaceRow(row, std::move(finished));
}

std::size_t TUrlListModel::TextBytes(const TUrlRow& row) {
  return sizeof(QChar) * static_cast<std::size_t>(row.Url.size() + row.Response.size() +
                                                   row.Info.FilePath.size());
}

void TUrlListModel::ReplaceRow(TUrlRow& row, TUrlRow with) {
  FTextBytes -= TextBytes(row);
  FTextBytes += TextBytes(with);
  row = std::move(with);
}

int TUrlListModel::TrimToTextBudget(int selected) {
  if (FTextBytes <= kMaxTextBytes) return kKeepSelection;
  std::size_t bytes = FTextBytes;
  int drop = 0;
  while (bytes > kMaxTextBytes && drop < DataRowCount() - 1) bytes -= TextBytes(FRows[drop++]);
  if (drop == 0) return kKeepSelection;
  RemoveOldest(drop);
  return SelectionAfterRemoval(selected, DataRowCount());
}

int TUrlListModel::SelectionAfterRemoval(int selected, int rowCount) {
  if (selected < 0) return kKeepSelection;
  return selected < rowCount ? selected : rowCount - 1;
}

int TUrlListModel::HandleUrlData(const TUrlData& data, int selected, int reqBufLen) {
  if (FUrlClearing) return kKeepSelection;
  std::lock_guard<std::mutex> lock(FUrlGridLock);
  const bool followLast = selected == LastRow();
  int current = selected;  // the selection as the view will have it
  bool moved = false;
  auto select = [&](int row) {
    if (row == kKeepSelection) return;
    current = row;
    moved = true;
  };

  if (!data.Finished && !FUrlFirstRowFree) {
    ++FUrlRowCounter;
    if (DataRowCount() + 1 >= reqBufLen) {
      // At the bound the oldest row goes and the new one comes: every row shows the request
      // after it, the row count stays, and so does the selected index; the view repaints, it
      // does not have to move a hundred thousand rows of bookkeeping.
      FTextBytes -= TextBytes(FRows.front());
      FRows.pop_front();
      FRows.push_back(StartedRow(data));
      FTextBytes += TextBytes(FRows.back());
      emit dataChanged(index(0, 0), index(LastRow(), ColumnCount - 1),
                       {Qt::DisplayRole, Qt::ForegroundRole, Qt::BackgroundRole});
      select(followLast ? LastRow() : SelectionAfterRemoval(current, DataRowCount()));
    } else {
      beginInsertRows(QModelIndex(), DataRowCount(), DataRowCount());
      FRows.push_back(StartedRow(data));
      FTextBytes += TextBytes(FRows.back());
      endInsertRows();
      if (followLast) select(LastRow());
    }
    select(TrimToTextBudget(current));
    FUrlFirstRowFree = false;
    return moved ? current : kKeepSelection;
  }

  if (!data.Finished) {
    ReplaceRow(FRows.back(), StartedRow(data));
    EmitRowChanged(LastRow());
    if (followLast) select(LastRow());
  } else {
    int row = LastRow();
    while (row >= 0 && !(FRows[row].HasInfo && FRows[row].Info.Id == data.Id)) --row;
    if (row < 0) return kKeepSelection;
    ApplyFinished(FRows[row], data);
    EmitRowChanged(row);
  }
  if (DataRowCount() >= reqBufLen) select(DeleteGridRow(0, current));
  select(TrimToTextBudget(current));
  FUrlFirstRowFree = false;
  return moved ? current : kKeepSelection;
}

int TUrlListModel::DeleteGridRow(int row, int selected) {
  if (row < 0 || row >= DataRowCount()) return kKeepSelection;
  if (DataRowCount() > 1) {
    beginRemoveRows(QModelIndex(), row, row);
    FTextBytes -= TextBytes(FRows[row]);
    FRows.erase(FRows.begin() + row);
    endRemoveRows();
  } else {
    ReplaceRow(FRows[row], TUrlRow());
    EmitRowChanged(row);
  }
  return SelectionAfterRemoval(selected, DataRowCount());
}

int TUrlListModel::ClearGrid() {
  // Same end as deleting the first data row until one is left and blanking that one, in one step.
  if (DataRowCount() > 1) RemoveOldest(DataRowCount() - 1);
  ReplaceRow(FRows.front(), TUrlRow());
  EmitRowChanged(0);
  return 0;
}

int TUrlListModel::ClearList() {
  FUrlClearing = true;
  const int select = ClearGrid();
  FUrlFirstRowFree = true;
  FUrlClearing = false;
  return select;
}

int TUrlListModel::TrimToBound(int reqBufLen, int selected) {
  const int keep = std::max(reqBufLen - 1, 1);
  const int drop = DataRowCount() - keep;
  if (drop <= 0) return kKeepSelection;
  RemoveOldest(drop);
  return SelectionAfterRemoval(selected, DataRowCount());
}

void TUrlListModel::RemoveOldest(int count) {
  beginRemoveRows(QModelIndex(), 0, count - 1);
  for (int i = 0; i < count; ++i) FTextBytes -= TextBytes(FRows[i]);
  FRows.erase(FRows.begin(), FRows.begin() + count);
  endRemoveRows();
}

void TUrlListModel::EmitRowChanged(int row) {
  emit dataChanged(index(row, 0), index(row, ColumnCount - 1),
                   {Qt::DisplayRole, Qt::ForegroundRole, Qt::BackgroundRole});
}

const TURLDataInfo* TUrlListModel::Info(int row) const {
  if (row < 0 || row >= DataRowCount() || !FRows[row].HasInfo) return nullptr;
  return &FRows[row].Info;
}

QString TUrlListModel::CellText(int row, int column) const {
  if (row < 0 || row >= DataRowCount()) return QString();
  const TUrlRow& r = FRows[row];
  if (!r.HasInfo) return QString();
  const bool finished = r.Info.Finished;
  switch (column) {
    case colNumber: return QString::number(r.Number);
    case colTime: return TimeText(r.TimeSecs, FTimeSeparator);
    case colUrl: return Filled(r.Url);
    case colTotal: return finished ? TotalBytesText(r.InetBytes, r.CacheBytes) : Space();
    case colInet: return finished ? ByteCountText(r.InetBytes) : Space();
    case colCache: return finished ? ByteCountText(r.CacheBytes) : Space();
    case colState:
      if (!finished) return FDownloadingText;
      return r.Info.IsError ? FErrorText : FReadyText;
    case colResponse: return finished ? Filled(r.Response) : Space();
    default: return QString();
  }
}

QString TUrlListModel::Title(int column) const {
  return column >= 0 && column < ColumnCount ? FTitles[column] : QString();
}

TRowColors TUrlListModel::Colors(int row, bool selected) const {
  return FColors[static_cast<int>(RowLook(Info(row), selected))];
}

QString TUrlListModel::HintText(int row, bool showUrl, bool showFilePath) const {
  // A hint shows a long text's start: laying out all 64 KiB of it would stall the window.
  const auto shown = [](const QString& text) {
    return text.size() <= kMaxHintChars ? text : text.left(kMaxHintChars) + QChar(0x2026);
  };
  QString text = showUrl ? shown(CellText(row, colUrl)) : QString();
  const TURLDataInfo* info = Info(row);
  if (showFilePath && info != nullptr && !info->FilePath.isEmpty())
    text = text.isEmpty() ? shown(info->FilePath) : text + QLatin1Char('\n') + shown(info->FilePath);
  return text;
}

int TUrlListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : DataRowCount();
}

int TUrlListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant TUrlListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return QVariant();
  switch (role) {
    case Qt::DisplayRole: return CellText(index.row(), index.column());
    case Qt::ForegroundRole: return Colors(index.row(), false).Text;
    case Qt::BackgroundRole: return Colors(index.row(), false).Background;
    case Qt::TextAlignmentRole: {
      const int c = index.column();
      const bool right = c == colNumber || c == colTotal || c == colInet || c == colCache;
      return QVariant::fromValue(
          Qt::Alignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default: return QVariant();
  }
}

QVariant TUrlListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return QVariant();
  switch (role) {
    case Qt::DisplayRole: return FTitles[section];
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ForegroundRole: return QColor(Qt::black);
    case Qt::BackgroundRole: return FColors[static_cast<int>(TRowLook::Blank)].Background;
    default: return QVariant();
  }
}

Qt::ItemFlags TUrlListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
