// SPDX-License-Identifier: GPL-3.0-or-later
// Presenting the rows to the grid as a Qt model (what it was told, what the filter
// shows, in which order, the cell texts). The rows' own rules live in url_rows.cpp.
#include "url_list_model.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QStringList>

#include <algorithm>

#include "localization/gnugettext.h"

namespace {

// One blank stands for a value not there yet. It differs from the empty text CellText gives for a
// row without a request, and RowText trims it away.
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

// Means "no request" in TChosen and fills places of FSortedView that have no request yet, so it
// must never be a real Seq.
constexpr std::uint64_t kNoRow = UINT64_MAX;

}  // namespace

TUrlListModel::TUrlListModel(QObject* parent)
    : QAbstractTableModel(parent),
      FColors(MakeRowColorTable(WindowColor())),
      FClock([] { return QDateTime::currentDateTime(); }) {
  // The published numbers say what the view was last told, while FRows may already be ahead. They
  // start out equal, so the first Publish reports just what came after.
  FPublishedFirst = FRows.FirstSeq();
  FPublishedCount = FRows.Size();
  FPublishedEnd = FRows.EndSeq();
  SetUrlGridTitles();
}

TUrlListModel::~TUrlListModel() = default;

// Title and headerData read FTitles by column number, so the entries must stay in the order of the
// column constants.
void TUrlListModel::SetUrlGridTitles() {
  const QString blank(QStringLiteral(" "));
  FTitles = {
      QStringLiteral(" \u2116"),  blank + Translate("Time"),     QStringLiteral(" URL"),
      blank + Translate("Total"), blank + Translate("Inet"),     blank + Translate("Cache"),
      blank + Translate("State"), blank + Translate("Response"), blank + Translate("Duration"),
      blank + Translate("Host"),  blank + Translate("Zoom")};
  FDownloadingText = Translate("Downloading...");
  FReadyText = Translate("Ready");
  FErrorText = Translate("Error");
  FRows.SetCutMark(QStringLiteral(" \u2026 ") + Translate("[cut: %1 bytes]"));
  FTimeSeparator = TimeSeparator(QLocale::system());  // the system's, as the clock shows
  emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

// The given clock has a time of day only; today's date is added at each call, because FClock must
// return a full date and time.
void TUrlListModel::SetClock(std::function<QTime()> clock) {
  FClock = [clock = std::move(clock)] { return QDateTime(QDate::currentDate(), clock()); };
}

// ------------------------------------------------------------------ changes of the rows

TUrlListModel::TChosen TUrlListModel::Choose(int selected) const {
  // The selection is remembered by Seq, since row numbers shift when rows come and go. Callers do
  // this before they change the rows, the filter or the sort, as PublishedRow reads the numbering
  // the view still has.
  const TUrlRow* chosen = PublishedRow(selected);
  return {chosen != nullptr ? chosen->Seq : kNoRow, selected >= 0 && selected == LastRow()};
}

// Picks how the view learns of a change. A sorted view hears nothing until Resort; a filtered one
// finds the selection again by its Seq; a plain one takes the row number that FRows kept up to
// date in sel. The result is the row to select, or kKeepSelection.
int TUrlListModel::PublishChange(const TUrlSelection& sel, const TChosen& chosen, bool followLast) {
  if (Sorted()) {
    // Told at the next Resort; nothing of the arrival order is kept meanwhile.
    FRows.ResetChanges(false);
    FPublishedEnd = FRows.EndSeq();
    FSortDirty = true;
    return kKeepSelection;
  }
  return FFilter.IsActive() ? PublishFiltered(chosen.Seq, followLast) : Publish(sel);
}

int TUrlListModel::HandleUrlData(const TUrlData& data, int selected, int reqBufLen) {
  return HandleUrlDataBatch(&data, 1, selected, reqBufLen);
}

int TUrlListModel::HandleUrlDataBatch(const TUrlData* events, std::size_t count, int selected,
                                      int reqBufLen) {
  // Set while a clear runs: only a handler re-entered from the clear's own notifications sees it.
  if (FUrlClearing || count == 0) return kKeepSelection;
  // The mutex is not recursive and stays held while the model's signals go out. A slot on them
  // must not call back into a method that takes it: this one, SetSort or ApplyPendingFilter.
  std::lock_guard<std::mutex> lock(FUrlGridLock);
  const QDateTime now = FClock();  // once for the whole hand-off
  const TChosen chosen = Choose(selected);
  // Under a filter, a view with no request selected follows what comes, as the blank first row
  // does without one.
  const bool followLast = chosen.Seq == kNoRow || chosen.IsLast;
  TUrlSelection sel;
  // The rows' numbering only: filtered or sorted, the view's is another.
  sel.Current = FFilter.IsActive() || Sorted() ? kKeepSelection : selected;
  // The whole batch is applied before anything is published, so the view gets one set of
  // notifications, not one per event.
  for (std::size_t i = 0; i < count; ++i) FRows.Apply(events[i], now, reqBufLen, sel);
  return PublishChange(sel, chosen, followLast);
}

int TUrlListModel::DeleteOldestRow(int selected) {
  const TChosen chosen = Choose(selected);
  TUrlSelection sel;
  sel.Current = selected;
  FRows.DeleteOldest(sel);
  const int select = PublishChange(sel, chosen, chosen.IsLast);
  // FSortedView still names the request that went, so a sorted view is brought up to date here
  // rather than at the next timed Resort.
  return Sorted() ? Resort(selected) : select;
}

// PublishChange's answer is ignored: the row to select after a clear is 0. Sorted, Resort gets -1,
// as there is no earlier selection to find again. The flag must span both, since either may notify
// the view.
int TUrlListModel::ClearList() {
  FUrlClearing = true;
  FRows.Clear();
  TUrlSelection sel;
  sel.Select(0);
  PublishChange(sel, {kNoRow, false}, false);
  if (Sorted()) Resort(-1);
  FUrlClearing = false;
  return 0;
}

int TUrlListModel::TrimToBound(int reqBufLen, int selected) {
  const TChosen chosen = Choose(selected);
  TUrlSelection sel;
  sel.Current = selected;
  // With nothing trimmed there is nothing to tell, so the view is left alone.
  if (FRows.TrimToBound(reqBufLen, sel) == 0) return kKeepSelection;
  const int select = PublishChange(sel, chosen, chosen.IsLast);
  return Sorted() ? Resort(selected) : select;
}

// ------------------------------------------------------------------ what the view is told

bool TUrlListModel::Matches(const TUrlFilter& filter, const TUrlRow& row) {
  // A row without a request fails even an inactive filter. A filtered view can therefore have no
  // rows at all.
  if (!row.HasInfo) return false;
  return filter.Matches(
      {row.Url, row.Info.Finished, row.Info.IsError, row.HttpCode, row.InetBytes, row.CacheBytes});
}

bool TUrlListModel::Shows(const TUrlRow& row) const { return Matches(FFilter, row); }

std::size_t TUrlListModel::PublishedCount() const {
  if (Sorted()) return FSortedView.size();
  return FFilter.IsActive() ? FShown.size() : FPublishedCount;
}

// Three numberings meet here: FSortedView when sorted, FShown under a filter, and otherwise a
// plain run of Seqs, where row 5 of a list starting at Seq 120 is Seq 125. The result can be null
// even for a row in range, when its request was pushed out since the view was last told.
const TUrlRow* TUrlListModel::PublishedRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= PublishedCount()) return nullptr;
  if (Sorted()) return FRows.BySeq(FSortedView[static_cast<std::size_t>(row)]);
  return FRows.BySeq(FFilter.IsActive() ? FShown[static_cast<std::size_t>(row)]
                                        : FPublishedFirst + static_cast<std::uint64_t>(row));
}

void TUrlListModel::EmitRowsChanged(int first, int last) {
  // Callers may pass count - 1 as last, which is -1 for an empty list.
  if (first > last) return;
  emit dataChanged(index(first, 0), index(last, ColumnCount - 1),
                   {Qt::DisplayRole, Qt::ForegroundRole, Qt::BackgroundRole});
}

void TUrlListModel::MarkPublished() {
  // Under a filter, a row the view knows may come or go when it changes: keep which ones did.
  FRows.ResetChanges(FFilter.IsActive());
  // Counts the rows the filter turned down as well, so PublishFiltered does not take them for new
  // ones.
  FPublishedEnd = FRows.EndSeq();
}

// Compares the run of Seqs the view knows with the run FRows holds now, and tells the difference
// in steps: rows gone from the front, rows changed, rows added at the end. Each step counts its
// positions from the result of the one before.
int TUrlListModel::Publish(const TUrlSelection& sel) {
  const std::uint64_t first = FRows.FirstSeq();
  const std::uint64_t end = FRows.EndSeq();
  const std::uint64_t oldEnd = FPublishedFirst + FPublishedCount;
  // The min and max cover a list replaced completely. If the view knows 10 to 14 and FRows now
  // holds 12 to 17, 2 are removed and 3 appended. If it holds 20 to 22, 5 are removed and 3
  // appended, and the gap from 15 to 19 counts for neither.
  const std::uint64_t removed = std::min(oldEnd, first) - std::min(FPublishedFirst, first);
  const std::uint64_t appended = end - std::max(oldEnd, first);

  // Known 10 to 14, now 12 to 16: two went and two came. The view keeps its five rows and reads
  // them again, without the cost of removing and inserting; row 0 now stands for Seq 12.
  if (removed > 0 && removed == appended) {
    // As many went as came: the contents shift, the view's rows stay.
    FPublishedFirst = first;
    EmitRowsChanged(0, static_cast<int>(FPublishedCount) - 1);
  } else {
    if (removed > 0) {
      beginRemoveRows(QModelIndex(), 0, static_cast<int>(removed) - 1);
      FPublishedCount -= static_cast<std::size_t>(removed);
      // When nothing is left, adding removed could stop short of the first row now held: 10 + 5
      // gives 15 where the list starts at 20.
      FPublishedFirst = FPublishedCount > 0 ? FPublishedFirst + removed : first;
      endRemoveRows();
    }
    if (FPublishedCount == 0) FPublishedFirst = first;
    // Rows changed in place among those the view already knew.
    const TUrlRows::TChanges& changes = FRows.Changes();
    const std::uint64_t knownEnd = FPublishedFirst + FPublishedCount;
    // Cut to the rows the view knows; the rest are announced by the insertion below. Known 12 to
    // 14 with changes from 13 to 17 gives 13 up to 15 exclusive, which is rows 1 and 2.
    const std::uint64_t low = std::max(changes.Low, FPublishedFirst);
    const std::uint64_t high = std::min(changes.High + 1, knownEnd);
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
  MarkPublished();
  return sel.Moved ? sel.Current : kKeepSelection;
}

// FShown holds the Seqs the filter lets through, in ascending order. The binary searches here, in
// RowOfSeq and in ShowsSeq depend on that, so inserts go to their sorted place and new rows to the
// end.
int TUrlListModel::PublishFiltered(std::uint64_t chosenSeq, bool followLast) {
  const std::uint64_t first = FRows.FirstSeq();
  int gone = 0;
  while (gone < static_cast<int>(FShown.size()) && FShown[gone] < first) ++gone;
  // In ascending order the Seqs pushed out stand together at the front, so one removal covers
  // them.
  if (gone > 0) {
    beginRemoveRows(QModelIndex(), 0, gone - 1);
    FShown.erase(FShown.begin(), FShown.begin() + gone);
    endRemoveRows();
  }

  // Rows the view may know, changed in place: a finish can make a row match, or no longer.
  std::vector<std::uint64_t> stillShown;
  for (const std::uint64_t seq : FRows.TakeChangedSeqs()) {
    if (seq < first) continue;  // pushed out meanwhile
    const bool matches = Shows(*FRows.BySeq(seq));
    const auto at = std::lower_bound(FShown.begin(), FShown.end(), seq);
    const bool known = at != FShown.end() && *at == seq;
    const int row = static_cast<int>(at - FShown.begin());
    // Four cases: known and matching is a mere change, known but no longer matching goes, newly
    // matching comes in, and neither needs nothing. Each coming or going is told singly, because
    // the rows may lie far apart.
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
  // Looked up by Seq only now, since the inserts and removals above moved the rows. One signal
  // spans from the first to the last, including rows between them. This counts on TakeChangedSeqs
  // giving ascending Seqs.
  if (!stillShown.empty()) {
    const auto low = std::lower_bound(FShown.begin(), FShown.end(), stillShown.front());
    const auto high = std::lower_bound(FShown.begin(), FShown.end(), stillShown.back());
    EmitRowsChanged(static_cast<int>(low - FShown.begin()),
                    static_cast<int>(high - FShown.begin()));
  }

  // The rows that came.
  std::vector<std::uint64_t> fresh;
  // Starts where the last look ended, not after the last shown row: with FShown ending at 40 and
  // FPublishedEnd at 50, rows 41 to 49 were already turned down. The max skips rows that came and
  // were pushed out between two calls.
  for (std::uint64_t seq = std::max(FPublishedEnd, first); seq < FRows.EndSeq(); ++seq)
    if (Shows(*FRows.BySeq(seq))) fresh.push_back(seq);
  if (!fresh.empty()) {
    const int start = static_cast<int>(FShown.size());
    beginInsertRows(QModelIndex(), start, start + static_cast<int>(fresh.size()) - 1);
    FShown.insert(FShown.end(), fresh.begin(), fresh.end());
    endInsertRows();
  }
  MarkPublished();

  if (FShown.empty()) return kKeepSelection;
  if (followLast || chosenSeq == kNoRow) return followLast ? LastRow() : kKeepSelection;
  return RowOfSeq(chosenSeq);
}

// Falls back to the next later request when seq itself is not shown, and to the last row past the
// end. With 3, 7 and 9 shown, 5 gives row 1 and 10 gives row 2.
int TUrlListModel::RowOfSeq(std::uint64_t seq) const {
  const auto found = std::lower_bound(FShown.begin(), FShown.end(), seq);
  return found == FShown.end() ? LastRow() : static_cast<int>(found - FShown.begin());
}

// Does in one go what BeginFilter, repeated ContinueFilter calls and ApplyPendingFilter do in
// slices.
int TUrlListModel::SetFilter(const TUrlFilter& filter, int selected) {
  BeginFilter(filter);
  return ApplyPendingFilter(selected);
}

// The view keeps its present filter until ApplyPendingFilter. A second call drops the unfinished
// job and starts over.
void TUrlListModel::BeginFilter(const TUrlFilter& filter) {
  FJob = std::make_unique<TFilterJob>();
  FJob->Filter = filter;
  FJob->Next = FRows.FirstSeq();
}

// Returns true once there is nothing left to look at. A negative budget means no time limit.
bool TUrlListModel::ContinueFilter(int budgetMs) {
  if (FJob == nullptr) return true;
  TFilterJob& job = *FJob;
  if (!job.Filter.IsActive()) return true;  // shows everything: nothing to look at
  QElapsedTimer clock;
  clock.start();
  // Rows pushed out meanwhile are not looked at; rows that came meanwhile are, in turn.
  job.Next = std::max(job.Next, FRows.FirstSeq());
  std::size_t looked = 0;
  while (job.Next < FRows.EndSeq()) {
    const TUrlRow& row = *FRows.BySeq(job.Next++);
    job.Seen.push_back({row.Seq, row.Version, Matches(job.Filter, row)});
    // The clock is read once in 256 rows to keep it cheap, so even a budget of 0 looks at up to
    // 256 rows and the job moves on with each call.
    if (budgetMs >= 0 && ++looked % 256 == 0 && clock.elapsed() >= budgetMs) break;
  }
  return job.Next == FRows.EndSeq();
}

// Gives the test for the rebuilds: the job's stored answer where it still holds, else Shows. Shows
// uses FFilter, so the job's filter must be in FFilter before the test runs. The function keeps
// the bare job pointer and must not outlive the job.
TUrlSorter::TShows TUrlListModel::SeenOrShows(const TFilterJob* job) const {
  // Shared, so that copies of the returned function go on from the same position.
  if (job == nullptr) return [this](const TUrlRow& row) { return Shows(row); };
  // The rows come in arrival order, as the job saw them: one walk along what it saw.
  auto at = std::make_shared<std::size_t>(0);
  return [this, job, at](const TUrlRow& row) {
    const std::vector<TFilterJob::TSeen>& seen = job->Seen;
    while (*at < seen.size() && seen[*at].Seq < row.Seq) ++*at;
    // A row that changed since it was looked at is looked at again.
    if (*at < seen.size() && seen[*at].Seq == row.Seq && seen[*at].Version == row.Version)
      return seen[*at].Matches;
    return Shows(row);
  };
}

// Emits nothing itself; it must run between beginResetModel and endResetModel.
void TUrlListModel::RebuildArrivalOrder(const TFilterJob* job) {
  FShown.clear();
  if (FFilter.IsActive()) {
    const TUrlSorter::TShows shows = SeenOrShows(job);
    for (std::size_t i = 0; i < FRows.Size(); ++i)
      if (shows(FRows[i])) FShown.push_back(FRows[i].Seq);
  } else {
    FPublishedFirst = FRows.FirstSeq();
    FPublishedCount = FRows.Size();
  }
  MarkPublished();
}

void TUrlListModel::RebuildSorted(const TFilterJob* job) {
  FSorter.Invalidate();
  // FSortedView is replaced outright, which is allowed only inside a model reset. Outside one,
  // Resort goes through PublishSorted, which tells the view of each move.
  FSortedView = FSorter.Update(FRows, SeenOrShows(job), NowMs());
  FRows.ResetChanges(false);
  FPublishedEnd = FRows.EndSeq();
  FSortDirty = false;
}

int TUrlListModel::ApplyPendingFilter(int selected) {
  if (FJob == nullptr) return kKeepSelection;
  ContinueFilter(-1);  // the rows that came since the last look
  std::lock_guard<std::mutex> lock(FUrlGridLock);
  // Must come before FFilter changes: selected is a row of the old view.
  const TChosen chosen = Choose(selected);
  const std::unique_ptr<TFilterJob> job = std::move(FJob);
  beginResetModel();
  FFilter = job->Filter;
  if (Sorted())
    RebuildSorted(job.get());
  else
    RebuildArrivalOrder(job.get());
  endResetModel();

  // The selected request is looked for in the new view. Sorted, it falls back to the first row;
  // otherwise a selection on the last row, or none, gives the new last row, and a request filtered
  // out gives the nearest later one.
  if (DataRowCount() == 0) return kKeepSelection;
  if (Sorted()) {
    const int row = SortedRowOfSeq(chosen.Seq);
    return row >= 0 ? row : 0;
  }
  if (chosen.IsLast || chosen.Seq == kNoRow) return LastRow();
  if (!FFilter.IsActive())
    return static_cast<int>(std::max(chosen.Seq, FRows.FirstSeq()) - FRows.FirstSeq());
  return RowOfSeq(chosen.Seq);
}

// ------------------------------------------------------------------ sorted

int TUrlListModel::SortedRowOfSeq(std::uint64_t seq) const {
  // FSortedView is not in Seq order, so this has to be a linear search, unlike RowOfSeq.
  if (seq == kNoRow) return -1;
  const auto found = std::find(FSortedView.begin(), FSortedView.end(), seq);
  return found == FSortedView.end() ? -1 : static_cast<int>(found - FSortedView.begin());
}

int TUrlListModel::SetSort(int column, bool descending, int selected) {
  // A column out of range means arrival order, kept as -1; the direction then makes no difference
  // and is not compared.
  if (column < 0 || column >= ColumnCount) column = -1;
  if (column == FSorter.Column() && (column < 0 || descending == FSorter.Descending()))
    return kKeepSelection;
  std::lock_guard<std::mutex> lock(FUrlGridLock);
  // Taken before SetSort, which changes what Sorted() says and with it what a row number means.
  const TChosen chosen = Choose(selected);
  beginResetModel();
  FSorter.SetSort(column, descending);
  FSortedView.clear();
  if (Sorted())
    RebuildSorted(nullptr);
  else
    RebuildArrivalOrder(nullptr);
  endResetModel();

  if (DataRowCount() == 0 || chosen.Seq == kNoRow) return DataRowCount() > 0 ? 0 : kKeepSelection;
  if (Sorted()) {
    const int row = SortedRowOfSeq(chosen.Seq);
    return row >= 0 ? row : 0;
  }
  if (!FFilter.IsActive()) return static_cast<int>(chosen.Seq - FRows.FirstSeq());
  return RowOfSeq(chosen.Seq);
}

bool TUrlListModel::ResortDue() const {
  if (!Sorted()) return false;
  if (FSortDirty) return true;
  // A running request's duration grows with no event to mark the order dirty, so by that column a
  // single unfinished row is enough to sort again.
  if (FSorter.Column() != colDuration) return false;
  for (const std::uint64_t seq : FSortedView)
    if (const TUrlRow* row = FRows.BySeq(seq); row != nullptr && !row->Info.Finished) return true;
  return false;
}

int TUrlListModel::Resort(int selected) {
  if (!Sorted()) return kKeepSelection;
  // Noted apart from chosen, which is empty when the selected request was pushed out although its
  // row was still on screen.
  const bool hadRow = selected >= 0 && selected < DataRowCount();
  const TChosen chosen = Choose(selected);  // none when the bound pushed it out meanwhile
  const std::vector<std::uint64_t>& order = FSorter.Update(
      FRows, [this](const TUrlRow& row) { return Shows(row); }, NowMs());
  FSortDirty = false;
  PublishSorted(order);
  if (!hadRow || DataRowCount() == 0) return kKeepSelection;
  // The request is still shown, and the view's own selection has moved with it through the
  // persistent indexes. Otherwise the row number stays, held to the list: row 9 of a list now 6
  // long becomes row 5.
  if (chosen.Seq != kNoRow && SortedRowOfSeq(chosen.Seq) >= 0) return kKeepSelection;
  // The selected request went: the row now in its place.
  return std::min(selected, LastRow());
}

// Grows the list first, moves the rows next and shrinks it last, so the move runs with the larger
// of the two counts. From 5 rows to 3, the layout change has 5 rows, the last two being kNoRow,
// and then rows 3 and 4 are removed.
void TUrlListModel::PublishSorted(const std::vector<std::uint64_t>& order) {
  const std::size_t oldCount = FSortedView.size();
  const std::size_t newCount = order.size();
  if (order == FSortedView) {
    // The same rows in the same places; some may show other texts now.
    if (newCount > 0) EmitRowsChanged(0, static_cast<int>(newCount) - 1);
    return;
  }
  if (newCount > oldCount) {
    beginInsertRows(QModelIndex(), static_cast<int>(oldCount), static_cast<int>(newCount) - 1);
    FSortedView.resize(newCount, kNoRow);
    endInsertRows();
  }
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Read after the signal above, because a selection model may make its persistent indexes in
  // answer to it.
  const QModelIndexList before = persistentIndexList();
  // Where each request the view holds on to went: one walk of the new order for them all.
  std::vector<std::pair<std::uint64_t, int>> wanted;  // seq, new row
  for (const QModelIndex& index : before)
    wanted.emplace_back(FSortedView[static_cast<std::size_t>(index.row())], -1);
  std::sort(wanted.begin(), wanted.end());
  // Several cells of one row ask for the same Seq; with the new row still -1 in each pair, they
  // are equal and fold into one.
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  if (!wanted.empty())
    for (std::size_t i = 0; i < newCount; ++i) {
      // -1 sorts before any real row, so the search finds the entry whether or not its row was
      // already filled in.
      const auto at = std::lower_bound(wanted.begin(), wanted.end(), std::make_pair(order[i], -1));
      if (at != wanted.end() && at->first == order[i]) at->second = static_cast<int>(i);
    }
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& index : before) {
    const std::uint64_t seq = FSortedView[static_cast<std::size_t>(index.row())];
    const auto at = std::lower_bound(wanted.begin(), wanted.end(), std::make_pair(seq, -1));
    // A request no longer in the order gets an invalid index, which drops it from the selection.
    // The two lists must match entry for entry.
    after << (at->second >= 0 ? createIndex(at->second, index.column()) : QModelIndex());
  }
  FSortedView.assign(order.begin(), order.end());
  FSortedView.resize(std::max(oldCount, newCount), kNoRow);
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  if (newCount < oldCount) {
    beginRemoveRows(QModelIndex(), static_cast<int>(newCount), static_cast<int>(oldCount) - 1);
    FSortedView.resize(newCount);
    endRemoveRows();
  }
}

// ------------------------------------------------------------------ reading rows

const TURLDataInfo* TUrlListModel::Info(int row) const {
  const TUrlRow* r = PublishedRow(row);
  // Points into the rows, not to a copy, so it is for use before the rows change again.
  return r != nullptr && r->HasInfo ? &r->Info : nullptr;
}

int TUrlListModel::ShownRequestCount() const {
  // A single row without a request is the blank first row, which counts as none.
  return DataRowCount() == 1 && Info(0) == nullptr ? 0 : DataRowCount();
}

std::vector<const TUrlRow*> TUrlListModel::ShownRows() const {
  std::vector<const TUrlRow*> rows;
  rows.reserve(PublishedCount());
  for (int i = 0; i < DataRowCount(); ++i) {
    const TUrlRow* r = PublishedRow(i);
    if (r != nullptr && r->HasInfo) rows.push_back(r);
  }
  return rows;
}

std::optional<TRequestDetails> TUrlListModel::Details(int row) const {
  const TUrlRow* r = PublishedRow(row);
  if (r == nullptr || !r->HasInfo) return std::nullopt;
  // The texts come from CellText, to read as in the grid. The byte counts are the row's own
  // numbers, given for a running request too, where the grid shows blanks.
  TRequestDetails details;
  details.Seq = r->Seq;
  details.Number = r->Number;
  details.Time = CellText(row, colTime);
  details.Url = CellText(row, colUrl);
  details.State = CellText(row, colState);
  details.Finished = r->Info.Finished;
  details.HttpCode = r->HttpCode;
  details.Response = r->Info.Finished ? CellText(row, colResponse) : QString();
  details.SocketError = r->ErrorCode;
  details.InetBytes = r->InetBytes;
  details.CacheBytes = r->CacheBytes;
  details.TotalBytes = r->InetBytes + r->CacheBytes;
  details.FilePath = r->Info.FilePath;
  return details;
}

bool TUrlListModel::ShowsSeq(std::uint64_t seq) const {
  // Asked first, because FShown and FSortedView can still name a request already pushed out.
  const TUrlRow* row = FRows.BySeq(seq);
  if (row == nullptr || !row->HasInfo) return false;
  if (Sorted()) return SortedRowOfSeq(seq) >= 0;
  if (!FFilter.IsActive()) return seq >= FPublishedFirst && seq < FPublishedFirst + FPublishedCount;
  return std::binary_search(FShown.begin(), FShown.end(), seq);
}

std::uint64_t TUrlListModel::RowKey(int row) const {
  const TUrlRow* r = PublishedRow(row);
  // Seq 5 at Version 3 gives 5 * 256 + 3 = 1283. A change of the row changes the key, so the
  // delegate no longer finds the old text and lays out the new one.
  return r == nullptr ? UINT64_MAX : (r->Seq << 8) | (r->Version & 0xFF);
}

QString TUrlListModel::RowText(int row, const std::vector<int>& columns) const {
  if (Info(row) == nullptr) return QString();
  std::vector<int> shown = columns;
  if (shown.empty())
    for (int c = 0; c < kOriginalColumnCount; ++c) shown.push_back(c);
  QStringList cells;
  for (const int c : shown) {
    QString cell = CellText(row, c).trimmed();
    // One line: a tab or a line break inside a cell would split it.
    for (QChar& ch : cell)
      if (ch == u'\t' || ch == u'\n' || ch == u'\r') ch = u' ';
    cells << cell;
  }
  return cells.join(u'\t');
}

// An empty text means no request in that row. Byte counts and response stay blank until the
// request finishes, so no partial figures show.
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
    // A running row is measured up to now, so its text differs from call to call without a new
    // Version; the delegate therefore does not cache it.
    case colDuration: return DurationText(RowDurationMs(r, finished ? 0 : NowMs()));
    case colHost: return Filled(RowHost(r));
    case colZoom: {
      const int zoom = RowZoom(r);
      return zoom >= 0 ? QString::number(zoom) : Space();
    }
    default: return QString();
  }
}

QString TUrlListModel::Title(int column) const {
  return column >= 0 && column < ColumnCount ? FTitles[column] : QString();
}

TRowColors TUrlListModel::Colors(int row, bool selected) const {
  // Info is null for -1 as well as for a blank row, which is how the header asks for its colours.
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
  const TUrlRow* r = PublishedRow(row);
  // Added only to a hint that already has text; the note alone never makes one.
  if (!text.isEmpty() && r != nullptr && FRows.LinkLostWhileRunning(*r))
    text += QLatin1Char('\n') + Translate("The link was lost while this request was running.");
  return text;
}

int TUrlListModel::rowCount(const QModelIndex& parent) const {
  // A table has no children, so a valid parent has no rows.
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
    // The model does not know the selection and gives the unselected colours; the delegate calls
    // Colors itself with the real state.
    case Qt::ForegroundRole: return Colors(index.row(), false).Text;
    case Qt::BackgroundRole: return Colors(index.row(), false).Background;
    case Qt::TextAlignmentRole: {
      const int c = index.column();
      // Numbers are set to the right so their digits line up. The delegate asks for this role when
      // it places the text.
      const bool right = c == colNumber || c == colTotal || c == colInet || c == colCache ||
                         c == colDuration || c == colZoom;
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
    case Qt::ForegroundRole: return FColors[static_cast<int>(TRowLook::Blank)].Text;
    case Qt::BackgroundRole: return FColors[static_cast<int>(TRowLook::Blank)].Background;
    default: return QVariant();
  }
}

Qt::ItemFlags TUrlListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
