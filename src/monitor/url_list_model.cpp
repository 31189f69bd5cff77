// SPDX-License-Identifier: GPL-3.0-or-later
#include "url_list_model.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QStringList>

#include <algorithm>
#include <unordered_map>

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
  // qGuiApp only casts: under a plain QCoreApplication it is no GUI application at all.
  const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  return gui ? QGuiApplication::palette().color(QPalette::Base) : QColor(Qt::white);
}

constexpr std::uint64_t kNoRow = UINT64_MAX;

}  // namespace

TUrlListModel::TUrlListModel(QObject* parent)
    : QAbstractTableModel(parent),
      FColors(MakeRowColorTable(WindowColor())),
      FClock([] { return QDateTime::currentDateTime(); }) {
  TUrlRow blank;
  blank.Seq = FNextSeq++;
  FRows.push_back(blank);
  FPublishedFirst = blank.Seq;
  FPublishedCount = 1;
  FPublishedEnd = FNextSeq;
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

void TUrlListModel::SetClock(std::function<QTime()> clock) {
  FClock = [clock = std::move(clock)] { return QDateTime(QDate::currentDate(), clock()); };
}

// ------------------------------------------------------------------ the rules, on the deque

TUrlListModel::TUrlRow TUrlListModel::StartedRow(const TUrlData& data, const QDateTime& now) {
  TUrlRow row;
  row.HasInfo = true;
  row.Info.Id = data.Id;
  row.Number = FUrlRowCounter;
  const QTime time = now.time();
  row.TimeSecs = time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
  row.Day = static_cast<std::int32_t>(now.date().toJulianDay());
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
  finished.HttpCode = data.HttpCode;
  finished.ErrorCode = data.ErrorCode;
  finished.Response = ResponseText(data, FCutMark);
  ReplaceRow(row, std::move(finished));
}

std::size_t TUrlListModel::TextBytes(const TUrlRow& row) {
  return sizeof(QChar) *
         static_cast<std::size_t>(row.Url.size() + row.Response.size() + row.Info.FilePath.size());
}

void TUrlListModel::ReplaceRow(TUrlRow& row, TUrlRow with) {
  with.Seq = row.Seq;
  with.Version = row.Version + 1;
  FTextBytes -= TextBytes(row);
  FTextBytes += TextBytes(with);
  Forget(row);
  row = std::move(with);
  Remember(row);
  Touch(row);
}

void TUrlListModel::Remember(const TUrlRow& row) {
  if (row.HasInfo) FNewestById[row.Info.Id] = row.Seq;
}

void TUrlListModel::Forget(const TUrlRow& row) {
  if (!row.HasInfo) return;
  const auto found = FNewestById.find(row.Info.Id);
  if (found != FNewestById.end() && found->second == row.Seq) FNewestById.erase(found);
}

void TUrlListModel::Touch(const TUrlRow& row) {
  FChangedLow = std::min(FChangedLow, row.Seq);
  FChangedHigh = std::max(FChangedHigh, row.Seq);
  if (FFilter.IsActive() && row.Seq < FPublishedEnd) FChanged.push_back(row.Seq);
}

void TUrlListModel::DropOldest(int count) {
  for (int i = 0; i < count; ++i) {
    FTextBytes -= TextBytes(FRows[i]);
    Forget(FRows[i]);
    if (FRows[i].HasInfo) ++FPushedOut;
  }
  FRows.erase(FRows.begin(), FRows.begin() + count);
}

int TUrlListModel::SelectionAfterRemoval(int selected, int rowCount) {
  if (selected < 0) return kKeepSelection;
  return selected < rowCount ? selected : rowCount - 1;
}

void TUrlListModel::TrimToTextBudget(TSelection& sel) {
  if (FTextBytes <= FMaxTextBytes) return;
  std::size_t bytes = FTextBytes;
  int drop = 0;
  const int rows = static_cast<int>(FRows.size());
  while (bytes > FMaxTextBytes && drop < rows - 1) bytes -= TextBytes(FRows[drop++]);
  if (drop == 0) return;
  DropOldest(drop);
  sel.Select(SelectionAfterRemoval(sel.Current, static_cast<int>(FRows.size())));
}

void TUrlListModel::ApplyEvent(const TUrlData& data, const QDateTime& now, int reqBufLen,
                               TSelection& sel) {
  const auto rows = [this] { return static_cast<int>(FRows.size()); };
  const bool followLast = sel.Current == rows() - 1;

  if (!data.Finished && !FUrlFirstRowFree) {
    ++FUrlRowCounter;
    TUrlRow row = StartedRow(data, now);
    row.Seq = FNextSeq++;
    FTextBytes += TextBytes(row);
    Remember(row);
    if (rows() + 1 >= reqBufLen) {
      // At the bound the oldest row goes and the new one comes: every row shows the request
      // after it, the row count stays, and so does the selected index.
      DropOldest(1);
      FRows.push_back(std::move(row));
      sel.Select(followLast ? rows() - 1 : SelectionAfterRemoval(sel.Current, rows()));
    } else {
      FRows.push_back(std::move(row));
      if (followLast) sel.Select(rows() - 1);
    }
    TrimToTextBudget(sel);
    FUrlFirstRowFree = false;
    return;
  }

  if (!data.Finished) {
    ReplaceRow(FRows.back(), StartedRow(data, now));
    if (followLast) sel.Select(rows() - 1);
  } else {
    // The newest row of the request, as a walk up from the bottom would find it.
    const auto found = FNewestById.find(data.Id);
    if (found == FNewestById.end()) return;
    ApplyFinished(FRows[static_cast<std::size_t>(found->second - FirstSeq())], data);
  }
  if (rows() >= reqBufLen) {
    // DeleteGridRow of the oldest row: the last one left is blanked instead.
    if (rows() > 1) {
      DropOldest(1);
    } else {
      if (FRows[0].HasInfo) ++FPushedOut;
      ReplaceRow(FRows[0], TUrlRow());
    }
    sel.Select(SelectionAfterRemoval(sel.Current, rows()));
  }
  TrimToTextBudget(sel);
  FUrlFirstRowFree = false;
}

int TUrlListModel::HandleUrlData(const TUrlData& data, int selected, int reqBufLen) {
  return HandleUrlDataBatch(&data, 1, selected, reqBufLen);
}

int TUrlListModel::HandleUrlDataBatch(const TUrlData* events, std::size_t count, int selected,
                                      int reqBufLen) {
  if (FUrlClearing || count == 0) return kKeepSelection;
  std::lock_guard<std::mutex> lock(FUrlGridLock);
  const QDateTime now = FClock();  // once for the whole hand-off
  if (!FFilter.IsActive()) {
    TSelection sel;
    sel.Current = selected;
    for (std::size_t i = 0; i < count; ++i) ApplyEvent(events[i], now, reqBufLen, sel);
    return Publish(sel);
  }
  const TUrlRow* chosen = PublishedRow(selected);
  // A view with no request selected follows what comes, as the blank first row does without a
  // filter.
  const bool followLast = chosen == nullptr || selected == LastRow();
  const std::uint64_t chosenSeq = chosen != nullptr ? chosen->Seq : kNoRow;  // before it moves
  TSelection unused;
  for (std::size_t i = 0; i < count; ++i) ApplyEvent(events[i], now, reqBufLen, unused);
  return PublishFiltered(chosenSeq, followLast);
}

int TUrlListModel::DeleteGridRow(int row, int selected) {
  const TUrlRow* target = PublishedRow(row);
  if (target == nullptr) return kKeepSelection;
  const std::uint64_t chosen = PublishedRow(selected) ? PublishedRow(selected)->Seq : kNoRow;
  const bool followLast = selected >= 0 && selected == LastRow();
  const auto at = static_cast<int>(target->Seq - FirstSeq());
  TSelection sel;
  sel.Current = selected;
  if (FRows.size() > 1 && at == 0) {
    DropOldest(1);
  } else if (FRows.size() > 1) {
    // Only tests take a row out of the middle: the view is told afresh.
    beginResetModel();
    FTextBytes -= TextBytes(FRows[at]);
    FRows.erase(FRows.begin() + at);
    FNewestById.clear();  // an older row of the same request may be the newest now
    for (const TUrlRow& r : FRows) Remember(r);
    FChanged.clear();
    FChangedLow = UINT64_MAX;
    FChangedHigh = 0;
    if (FFilter.IsActive()) {
      RebuildShown();
    } else {
      FPublishedFirst = FirstSeq();
      FPublishedCount = FRows.size();
    }
    FPublishedEnd = EndSeq();
    endResetModel();
    return SelectionAfterRemoval(selected, DataRowCount());
  } else {
    ReplaceRow(FRows[0], TUrlRow());
  }
  if (FFilter.IsActive()) return PublishFiltered(chosen, followLast);
  sel.Select(SelectionAfterRemoval(selected, static_cast<int>(FRows.size())));
  return Publish(sel);
}

int TUrlListModel::ClearGrid() {
  // Same end as deleting the first data row until one is left and blanking that one, in one step.
  if (FRows.size() > 1) {
    for (std::size_t i = 0; i + 1 < FRows.size(); ++i) {
      FTextBytes -= TextBytes(FRows[i]);
      Forget(FRows[i]);
    }
    FRows.erase(FRows.begin(), FRows.end() - 1);
  }
  ReplaceRow(FRows.front(), TUrlRow());
  TSelection sel;
  sel.Select(0);
  if (FFilter.IsActive()) {
    PublishFiltered(kNoRow, false);
    return 0;
  }
  return Publish(sel);
}

int TUrlListModel::ClearList() {
  FUrlClearing = true;
  const int select = ClearGrid();
  FUrlFirstRowFree = true;
  FPushedOut = 0;
  FUrlClearing = false;
  return select;
}

int TUrlListModel::TrimToBound(int reqBufLen, int selected) {
  const int keep = std::max(reqBufLen - 1, 1);
  const int drop = static_cast<int>(FRows.size()) - keep;
  if (drop <= 0) return kKeepSelection;
  const TUrlRow* chosen = PublishedRow(selected);
  const std::uint64_t chosenSeq = chosen != nullptr ? chosen->Seq : kNoRow;
  const bool followLast = selected >= 0 && selected == LastRow();
  DropOldest(drop);
  if (FFilter.IsActive()) return PublishFiltered(chosenSeq, followLast);
  TSelection sel;
  sel.Current = selected;
  sel.Select(SelectionAfterRemoval(selected, static_cast<int>(FRows.size())));
  return Publish(sel);
}

// ------------------------------------------------------------------ what the view is told

bool TUrlListModel::Shows(const TUrlRow& row) const {
  if (!row.HasInfo) return false;
  return FFilter.Matches(
      {row.Url, row.Info.Finished, row.Info.IsError, row.HttpCode, row.InetBytes, row.CacheBytes});
}

std::size_t TUrlListModel::PublishedCount() const {
  return FFilter.IsActive() ? FShown.size() : FPublishedCount;
}

const TUrlListModel::TUrlRow* TUrlListModel::RowBySeq(std::uint64_t seq) const {
  if (seq < FirstSeq() || seq >= EndSeq()) return nullptr;
  return &FRows[static_cast<std::size_t>(seq - FirstSeq())];
}

const TUrlListModel::TUrlRow* TUrlListModel::PublishedRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= PublishedCount()) return nullptr;
  return RowBySeq(FFilter.IsActive() ? FShown[static_cast<std::size_t>(row)]
                                     : FPublishedFirst + static_cast<std::uint64_t>(row));
}

void TUrlListModel::EmitRowsChanged(int first, int last) {
  if (first > last) return;
  emit dataChanged(index(first, 0), index(last, ColumnCount - 1),
                   {Qt::DisplayRole, Qt::ForegroundRole, Qt::BackgroundRole});
}

int TUrlListModel::Publish(const TSelection& sel) {
  const std::uint64_t first = FirstSeq();
  const std::uint64_t end = EndSeq();
  const std::uint64_t oldEnd = FPublishedFirst + FPublishedCount;
  const std::uint64_t removed = std::min(oldEnd, first) - std::min(FPublishedFirst, first);
  const std::uint64_t appended = end - std::max(oldEnd, first);

  if (removed > 0 && removed == appended) {
    // As many went as came: the contents shift, the view's rows stay.
    FPublishedFirst = first;
    EmitRowsChanged(0, static_cast<int>(FPublishedCount) - 1);
  } else {
    if (removed > 0) {
      beginRemoveRows(QModelIndex(), 0, static_cast<int>(removed) - 1);
      FPublishedCount -= static_cast<std::size_t>(removed);
      FPublishedFirst = FPublishedCount > 0 ? FPublishedFirst + removed : first;
      endRemoveRows();
    }
    if (FPublishedCount == 0) FPublishedFirst = first;
    // Rows changed in place among those the view already knew.
    const std::uint64_t knownEnd = FPublishedFirst + FPublishedCount;
    const std::uint64_t low = std::max(FChangedLow, FPublishedFirst);
    const std::uint64_t high = std::min(FChangedHigh + 1, knownEnd);
    if (low < high)
      EmitRowsChanged(static_cast<int>(low - FPublishedFirst),
                      static_cast<int>(high - 1 - FPublishedFirst));
    if (appended > 0) {
      const int at = static_cast<int>(FPublishedCount);
      beginInsertRows(QModelIndex(), at, at + static_cast<int>(appended) - 1);
      FPublishedCount += static_cast<std::size_t>(appended);
      endInsertRows();
    }
  }
  FChanged.clear();
  FChangedLow = UINT64_MAX;
  FChangedHigh = 0;
  FPublishedEnd = end;
  return sel.Moved ? sel.Current : kKeepSelection;
}

int TUrlListModel::PublishFiltered(std::uint64_t selectedSeq, bool followLast) {
  const std::uint64_t first = FirstSeq();
  int gone = 0;
  while (gone < static_cast<int>(FShown.size()) && FShown[gone] < first) ++gone;
  if (gone > 0) {
    beginRemoveRows(QModelIndex(), 0, gone - 1);
    FShown.erase(FShown.begin(), FShown.begin() + gone);
    endRemoveRows();
  }

  // Rows the view may know, changed in place: a finish can make a row match, or no longer.
  std::sort(FChanged.begin(), FChanged.end());
  FChanged.erase(std::unique(FChanged.begin(), FChanged.end()), FChanged.end());
  std::vector<std::uint64_t> stillShown;
  for (const std::uint64_t seq : FChanged) {
    if (seq < first) continue;  // pushed out meanwhile
    const bool matches = Shows(*RowBySeq(seq));
    const auto at = std::lower_bound(FShown.begin(), FShown.end(), seq);
    const bool known = at != FShown.end() && *at == seq;
    const int row = static_cast<int>(at - FShown.begin());
    if (known && matches) {
      stillShown.push_back(seq);
    } else if (known) {
      beginRemoveRows(QModelIndex(), row, row);
      FShown.erase(at);
      endRemoveRows();
    } else if (matches) {
      beginInsertRows(QModelIndex(), row, row);
      FShown.insert(at, seq);
      endInsertRows();
    }
  }
  if (!stillShown.empty()) {
    const auto low = std::lower_bound(FShown.begin(), FShown.end(), stillShown.front());
    const auto high = std::lower_bound(FShown.begin(), FShown.end(), stillShown.back());
    EmitRowsChanged(static_cast<int>(low - FShown.begin()),
                    static_cast<int>(high - FShown.begin()));
  }

  // The rows that came.
  std::vector<std::uint64_t> fresh;
  for (std::uint64_t seq = std::max(FPublishedEnd, first); seq < EndSeq(); ++seq)
    if (Shows(*RowBySeq(seq))) fresh.push_back(seq);
  if (!fresh.empty()) {
    const int start = static_cast<int>(FShown.size());
    beginInsertRows(QModelIndex(), start, start + static_cast<int>(fresh.size()) - 1);
    FShown.insert(FShown.end(), fresh.begin(), fresh.end());
    endInsertRows();
  }
  FChanged.clear();
  FChangedLow = UINT64_MAX;
  FChangedHigh = 0;
  FPublishedEnd = EndSeq();

  if (FShown.empty()) return kKeepSelection;
  if (followLast || selectedSeq == kNoRow) return followLast ? LastRow() : kKeepSelection;
  const auto found = std::lower_bound(FShown.begin(), FShown.end(), selectedSeq);
  return found == FShown.end() ? LastRow() : static_cast<int>(found - FShown.begin());
}

void TUrlListModel::RebuildShown() {
  FShown.clear();
  for (const TUrlRow& row : FRows)
    if (Shows(row)) FShown.push_back(row.Seq);
}

int TUrlListModel::SetFilter(const TUrlFilter& filter, int selected) {
  std::lock_guard<std::mutex> lock(FUrlGridLock);
  const TUrlRow* chosen = PublishedRow(selected);
  const std::uint64_t chosenSeq = chosen != nullptr ? chosen->Seq : kNoRow;
  const bool followLast = selected >= 0 && selected == LastRow();
  beginResetModel();
  FFilter = filter;
  if (FFilter.IsActive()) {
    RebuildShown();
  } else {
    FShown.clear();
    FPublishedFirst = FirstSeq();
    FPublishedCount = FRows.size();
  }
  FChanged.clear();
  FChangedLow = UINT64_MAX;
  FChangedHigh = 0;
  FPublishedEnd = EndSeq();
  endResetModel();

  if (DataRowCount() == 0) return kKeepSelection;
  if (followLast || chosenSeq == kNoRow) return LastRow();
  if (!FFilter.IsActive()) return static_cast<int>(std::max(chosenSeq, FirstSeq()) - FirstSeq());
  const auto found = std::lower_bound(FShown.begin(), FShown.end(), chosenSeq);
  return found == FShown.end() ? LastRow() : static_cast<int>(found - FShown.begin());
}

// ------------------------------------------------------------------ reading rows

const TURLDataInfo* TUrlListModel::Info(int row) const {
  const TUrlRow* r = PublishedRow(row);
  return r != nullptr && r->HasInfo ? &r->Info : nullptr;
}

bool TUrlListModel::Facts(int row, TRowFacts& facts) const {
  const TUrlRow* r = PublishedRow(row);
  if (r == nullptr || !r->HasInfo) return false;
  facts = {r->Number, r->HttpCode, r->ErrorCode, r->InetBytes, r->CacheBytes};
  return true;
}

std::uint64_t TUrlListModel::RowKey(int row) const {
  const TUrlRow* r = PublishedRow(row);
  return r == nullptr ? UINT64_MAX : (r->Seq << 8) | (r->Version & 0xFF);
}

std::vector<TExportRow> TUrlListModel::ExportRows() const {
  std::vector<TExportRow> rows;
  rows.reserve(PublishedCount());
  // Asking the time zone about every row's local time costs a system call or more each; the
  // offset changes at most on a quarter hour, so it is asked once per quarter hour seen.
  std::unordered_map<std::int64_t, int> offsets;
  for (int i = 0; i < DataRowCount(); ++i) {
    const TUrlRow* r = PublishedRow(i);
    if (r == nullptr || !r->HasInfo) continue;
    TExportRow row;
    row.Number = r->Number;
    const QDate day = QDate::fromJulianDay(r->Day);
    const QTime time = QTime(0, 0).addSecs(r->TimeSecs);
    const std::int64_t quarter = std::int64_t{r->Day} * 96 + r->TimeSecs / 900;
    auto found = offsets.find(quarter);
    if (found == offsets.end())
      found = offsets.emplace(quarter, QDateTime(day, time).offsetFromUtc()).first;
    row.Started = QDateTime(day, time, Qt::OffsetFromUTC, found->second);
    row.Url = r->Url;
    row.Finished = r->Info.Finished;
    row.IsError = r->Info.IsError;
    row.HttpCode = r->HttpCode;
    row.Response = r->Response;
    row.SocketError = r->ErrorCode;
    row.InetBytes = r->InetBytes;
    row.CacheBytes = r->CacheBytes;
    row.FilePath = r->Info.FilePath;
    rows.push_back(std::move(row));
  }
  return rows;
}

QString TUrlListModel::RowText(int row) const {
  if (Info(row) == nullptr) return QString();
  QStringList cells;
  for (int c = 0; c < ColumnCount; ++c) {
    QString cell = CellText(row, c).trimmed();
    // One line: a tab or a line break inside a cell would split it.
    for (QChar& ch : cell)
      if (ch == u'\t' || ch == u'\n' || ch == u'\r') ch = u' ';
    cells << cell;
  }
  return cells.join(u'\t');
}

int TUrlListModel::RequestCount() const {
  return FRows.size() == 1 && !FRows.front().HasInfo ? 0 : static_cast<int>(FRows.size());
}

QString TUrlListModel::CellText(int row, int column) const {
  const TUrlRow* found = PublishedRow(row);
  if (found == nullptr || !found->HasInfo) return QString();
  const TUrlRow& r = *found;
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
    text =
        text.isEmpty() ? shown(info->FilePath) : text + QLatin1Char('\n') + shown(info->FilePath);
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
