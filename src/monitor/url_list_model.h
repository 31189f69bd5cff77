// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The monitor list as the grid sees it: a Qt model over the rows (TUrlRows), the title row being
// the view's horizontal header, so a bound of N (title row included) keeps at most N - 1 data
// rows. This file publishes what the rows did to the view, keeps the filtered view and makes the
// cell texts.
//
// Every change applies the rules to the rows first; what the view has been told (the published
// rows) follows afterwards, in one notification per kind of change. At the bound, new requests
// shift the contents instead of removing and inserting rows, so the row count, the selected index
// and the view's row bookkeeping stay as they are (removing the first of 100,000 rows from a
// QTableView costs time in proportion to the rows).
//
// With a filter, the view sees only the matching rows; the bound still counts every row.
//
// Sorted by a column, the view sees the shown rows in the sorter's order (TUrlSorter), brought
// up to date by Resort at display rate rather than at every hand-off: one layout change keeps
// the selection on its request through the view's persistent indexes. Until then, a row pushed
// out by the bound shows empty.
//
// The operations that move rows return the row the view should select afterwards
// (kKeepSelection: leave the selection alone), so the selection rules need no view to be tested.
#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "request_details.h"
#include "server_link/wire/wire_records.h"
#include "url_columns.h"
#include "url_data_info.h"
#include "url_filter.h"
#include "url_row_rules.h"
#include "url_rows.h"
#include "url_sort.h"

class TUrlListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum TColumn {
    colNumber,
    colTime,
    colUrl,
    colTotal,
    colInet,
    colCache,
    colState,
    colResponse,
    // Added after the first eight, hidden until the user shows them.
    colDuration,
    colHost,
    colZoom,
    ColumnCount
  };
  static_assert(ColumnCount == kUrlColumnCount && colDuration == kOriginalColumnCount &&
                colUrl == kUrlColumn);
  static constexpr std::array<int, ColumnCount> kDesignColumnWidths = {38, 56, 282, 64,  64, 64,
                                                                       64, 64, 64,  120, 40};
  static constexpr int kKeepSelection = TUrlSelection::kKeep;
  // Hint text of a row: its URL, its cache file path, or both on two lines; each cut after
  // kMaxHintChars characters.
  static constexpr int kMaxHintChars = 1000;

  explicit TUrlListModel(QObject* parent = nullptr);
  ~TUrlListModel() override;

  // Titles and state words in the current language; the window calls this once at creation.
  void SetUrlGridTitles();

  // Applies one URL_DATA event. selected: the view's selected row (-1: none), reqBufLen: the bound
  // in rows with the title row included.
  int HandleUrlData(const TUrlData& data, int selected, int reqBufLen);
  // The events of one hand-off, each by the same rules and in order, with one look at the clock
  // and one notification of the view.
  int HandleUrlDataBatch(const TUrlData* events, std::size_t count, int selected, int reqBufLen);

  // Removes the oldest data row (the last one left is blanked instead).
  int DeleteOldestRow(int selected);
  // The clear of the list as the user asks for it: events are dropped meanwhile, the next
  // request fills the blank row, and the running number goes on. Returns row 0 to select.
  int ClearList();
  // Drops the oldest rows at once until the bound holds (a bound below 2 keeps one row).
  int TrimToBound(int reqBufLen, int selected);

  // Shows only what the filter matches (an inactive one shows everything). Returns the row of
  // the selected request when it is still shown, else the nearest later one.
  int SetFilter(const TUrlFilter& filter, int selected);
  // The same, gradually, for many rows: BeginFilter starts looking at the rows with the filter,
  // ContinueFilter looks at more of them for about budgetMs (the list goes on meanwhile, with
  // the filter it shows) and says when it has seen them all, and ApplyPendingFilter then shows
  // the new filter and returns the row to select, as SetFilter does.
  void BeginFilter(const TUrlFilter& filter);
  bool ContinueFilter(int budgetMs);
  int ApplyPendingFilter(int selected);
  bool FilterPending() const { return FJob != nullptr; }
  const TUrlFilter& Filter() const { return FFilter; }

  // Sorts the shown rows by column (-1: arrival order), equal values in arrival order. Returns
  // the row of the selected request.
  int SetSort(int column, bool descending, int selected);
  int SortColumn() const { return FSorter.Column(); }
  bool SortDescending() const { return FSorter.Descending(); }
  bool Sorted() const { return FSorter.Active(); }
  // Sorted: whether rows changed since the last Resort, or running rows grow in the sorted
  // Duration column.
  bool ResortDue() const;
  // Sorted: publishes the rows as they are now in sorted order. The view's selection stays on
  // its request; when that went, returns the row to select in its place.
  int Resort(int selected);

  const TUrlRows& Rows() const { return FRows; }
  // The link went down: the rows running now say so in their hint.
  void NoteLinkLost() { FRows.NoteLinkLost(); }
  void SetMaxTextBytes(std::size_t bytes) { FRows.SetMaxTextBytes(bytes); }  // for tests

  // The rows as the grid knows them.
  int DataRowCount() const { return static_cast<int>(PublishedCount()); }
  int LastRow() const { return DataRowCount() - 1; }
  // The requests shown: the blank row of an empty list is none.
  int ShownRequestCount() const;
  const TURLDataInfo* Info(int row) const;  // null: no record (blank row) or no such row
  // The rows shown, in the view's order, blank ones left out.
  std::vector<const TUrlRow*> ShownRows() const;
  QString CellText(int row, int column) const;
  QString Title(int column) const;
  TRowColors Colors(int row, bool selected) const;
  // The colours of every look, for the theme in use (the light ones until told otherwise).
  void SetRowColors(const TRowColorTable& colors) { FColors = colors; }
  // Hint text of a row: its URL, its cache file path, or both on two lines; then, for a row that
  // was running when the link went down, a line that says so.
  QString HintText(int row, bool showUrl, bool showFilePath) const;
  // Everything the details pane shows of a row; nothing for no such row or a blank one.
  std::optional<TRequestDetails> Details(int row) const;
  // Whether the row of that serial number (TRequestDetails::Seq) is still shown.
  bool ShowsSeq(std::uint64_t seq) const;
  // Identifies what a row shows: the same key means the same texts (for caching painted text).
  std::uint64_t RowKey(int row) const;
  // A row's cells as one line of tab-separated text: of the given columns in that order, or of
  // the first eight.
  QString RowText(int row, const std::vector<int>& columns = {}) const;

  // Requests held (shown or not; the blank row is none), and requests pushed out by the bound
  // since start or the last clear.
  int RequestCount() const { return FRows.RequestCount(); }
  std::int64_t PushedOut() const { return FRows.PushedOut(); }

  bool UrlFirstRowFree() const { return FRows.UrlFirstRowFree(); }
  std::int64_t UrlRowCounter() const { return FRows.UrlRowCounter(); }
  bool UrlClearing() const { return FUrlClearing; }

  // The clock that stamps new rows (local time); tests set a fixed one. The first form keeps
  // today's date.
  void SetClock(std::function<QTime()> clock);
  void SetDateTimeClock(std::function<QDateTime()> clock) { FClock = std::move(clock); }

  // QAbstractItemModel
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // The selected request, taken before the rows move.
  struct TChosen {
    std::uint64_t Seq;  // kNoRow: none
    bool IsLast;        // the last published row is the selected one
  };
  TChosen Choose(int selected) const;

  // What the view has been told, and bringing it up to date with the rows.
  std::size_t PublishedCount() const;
  const TUrlRow* PublishedRow(int row) const;
  bool Shows(const TUrlRow& row) const;
  // Publishes the rows' state. Unfiltered: sel is in the rows' numbering, which then is the
  // view's. Filtered: the selection follows the chosen request (or the last shown row when
  // followLast).
  int Publish(const TUrlSelection& sel);
  int PublishFiltered(std::uint64_t chosenSeq, bool followLast);
  // After a change of the rows, unfiltered or filtered.
  int PublishChange(const TUrlSelection& sel, const TChosen& chosen, bool followLast);
  void MarkPublished();
  void EmitRowsChanged(int first, int last);
  int RowOfSeq(std::uint64_t seq) const;  // the shown row at or after it; the last when none
  // Sorted: what the view is told, and the row of a request (-1: not shown).
  void PublishSorted(const std::vector<std::uint64_t>& order);
  int SortedRowOfSeq(std::uint64_t seq) const;
  // The view's rows made afresh, without telling it: in arrival order, or sorted. A filter job's
  // findings are taken for the rows unchanged since it looked.
  struct TFilterJob;
  TUrlSorter::TShows SeenOrShows(const TFilterJob* job) const;
  void RebuildArrivalOrder(const TFilterJob* job);
  void RebuildSorted(const TFilterJob* job);
  std::int64_t NowMs() const { return FClock().toMSecsSinceEpoch(); }

  TUrlRows FRows;
  std::mutex FUrlGridLock;  // held by HandleUrlData while it changes the list
  bool FUrlClearing = false;

  TUrlFilter FFilter;
  // A filter on its way: the rows looked at so far, as they were then.
  struct TFilterJob {
    struct TSeen {
      std::uint64_t Seq;
      std::uint32_t Version;
      bool Matches;
    };
    TUrlFilter Filter;
    std::uint64_t Next = 0;
    std::vector<TSeen> Seen;
  };
  std::unique_ptr<TFilterJob> FJob;
  static bool Matches(const TUrlFilter& filter, const TUrlRow& row);
  // Unfiltered: the view knows the rows FPublishedFirst .. FPublishedFirst + FPublishedCount.
  std::uint64_t FPublishedFirst = 0;
  std::size_t FPublishedCount = 0;
  // Filtered: the serial numbers of the rows the view knows, oldest first.
  std::deque<std::uint64_t> FShown;
  // Rows from this serial number on came after the last publication.
  std::uint64_t FPublishedEnd = 0;
  // Sorted: the serial numbers of the rows the view knows, in its order; rows pushed out
  // meanwhile stay until the next Resort.
  TUrlSorter FSorter;
  std::vector<std::uint64_t> FSortedView;
  bool FSortDirty = false;

  std::array<QString, ColumnCount> FTitles;
  QString FDownloadingText, FReadyText, FErrorText, FTimeSeparator;
  TRowColorTable FColors;
  std::function<QDateTime()> FClock;
};
