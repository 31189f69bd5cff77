// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The monitor list: one row per reported request, the newest at the bottom, bounded by
// GUIConf.ReqBufLen. The title row of the list is the view's horizontal header, so a bound of N
// (title row included) keeps at most N - 1 data rows. There is always at least one data row:
// an empty list shows one blank row without a record.
//
// Rows live in a deque and carry a serial number, so the oldest goes and the newest comes at
// constant cost. Every change applies the rules to the deque first; what the view has been
// told (the published rows) follows afterwards, in one notification per kind of change. At the
// bound, new requests shift the contents instead of removing and inserting rows, so the row
// count, the selected index and the view's row bookkeeping stay as they are (removing the
// first of 100,000 rows from a QTableView costs time in proportion to the rows).
//
// With a filter, the view sees only the matching rows; the bound still counts every row.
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
#include <mutex>
#include <unordered_map>
#include <vector>

#include "request_export.h"
#include "server_link/wire/wire_records.h"
#include "url_data_info.h"
#include "url_filter.h"
#include "url_row_rules.h"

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
    ColumnCount
  };
  static constexpr std::array<int, ColumnCount> kDesignColumnWidths = {38, 56, 282, 64,
                                                                       64, 64, 64,  64};
  static constexpr int kKeepSelection = -1;
  // The list's texts never hold more than this, whatever the bound in rows: rows of huge URLs
  // are pushed out by bytes before the bound is reached.
  static constexpr std::size_t kMaxTextBytes = 128 * 1024 * 1024;
  // A smaller budget, for tests.
  void SetMaxTextBytes(std::size_t bytes) { FMaxTextBytes = bytes; }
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
  int DeleteGridRow(int row, int selected);
  // Leaves one blank data row; returns it (row 0) as the one to select.
  int ClearGrid();
  // The clear of the list as the user asks for it: events are dropped meanwhile, the next
  // request fills the blank row, and the running number goes on.
  int ClearList();
  // Drops the oldest rows at once until the bound holds (a bound below 2 keeps one row).
  int TrimToBound(int reqBufLen, int selected);

  // Shows only what the filter matches (an inactive one shows everything). Returns the row of
  // the selected request when it is still shown, else the nearest later one.
  int SetFilter(const TUrlFilter& filter, int selected);
  const TUrlFilter& Filter() const { return FFilter; }

  // The rows as the grid knows them.
  int DataRowCount() const { return static_cast<int>(PublishedCount()); }
  int LastRow() const { return DataRowCount() - 1; }
  const TURLDataInfo* Info(int row) const;  // null: no record (blank row) or no such row
  QString CellText(int row, int column) const;
  QString Title(int column) const;
  TRowColors Colors(int row, bool selected) const;
  // Hint text of a row: its URL, its cache file path, or both on two lines.
  QString HintText(int row, bool showUrl, bool showFilePath) const;
  // What the details of a row need beyond its cells; false for no such row or a blank one.
  struct TRowFacts {
    std::int64_t Number = 0;
    int HttpCode = 0;
    std::uint32_t ErrorCode = 0;
    std::uint64_t InetBytes = 0;
    std::uint64_t CacheBytes = 0;
  };
  bool Facts(int row, TRowFacts& facts) const;
  // Identifies what a row shows: the same key means the same texts (for caching painted text).
  std::uint64_t RowKey(int row) const;

  // Requests held (shown or not; the blank row is none), and requests pushed out by the bound
  // since start or the last clear.
  int RequestCount() const;
  std::int64_t PushedOut() const { return FPushedOut; }

  bool UrlFirstRowFree() const { return FUrlFirstRowFree; }
  std::int64_t UrlRowCounter() const { return FUrlRowCounter; }
  bool UrlClearing() const { return FUrlClearing; }

  // The clock that stamps new rows (local time); tests set a fixed one. The first form keeps
  // today's date.
  void SetClock(std::function<QTime()> clock);
  void SetDateTimeClock(std::function<QDateTime()> clock) { FClock = std::move(clock); }

  // The rows the view shows, in its order, as the export writes them: a copy that the list's
  // later changes do not touch.
  std::vector<TExportRow> ExportRows() const;
  // A row's cells as one line of tab-separated text.
  QString RowText(int row) const;

  // QAbstractItemModel
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct TUrlRow {
    std::uint64_t Seq = 0;      // serial number of the row in the deque, never reused
    std::uint32_t Version = 0;  // grows with every change of the row's texts
    TURLDataInfo Info;
    bool HasInfo = false;
    std::int32_t TimeSecs = 0;
    std::int32_t Day = 0;  // the Julian day the request started
    std::int64_t Number = 0;
    std::uint64_t InetBytes = 0;
    std::uint64_t CacheBytes = 0;
    int HttpCode = 0;
    std::uint32_t ErrorCode = 0;
    QString Url;
    QString Response;  // the Response cell once finished
  };

  // One pass of the rules over the deque: the row the selection moves to, in the deque's own
  // numbering, and whether it moved.
  struct TSelection {
    int Current = kKeepSelection;
    bool Moved = false;
    void Select(int row) {
      if (row == kKeepSelection) return;
      Current = row;
      Moved = true;
    }
  };

  TUrlRow StartedRow(const TUrlData& data, const QDateTime& now);
  void ApplyFinished(TUrlRow& row, const TUrlData& data);
  void ApplyEvent(const TUrlData& data, const QDateTime& now, int reqBufLen, TSelection& sel);
  void DropOldest(int count);  // from the deque; the view learns at the next publication
  void TrimToTextBudget(TSelection& sel);
  static std::size_t TextBytes(const TUrlRow& row);
  void ReplaceRow(TUrlRow& row, TUrlRow with);  // keeps the row's serial number
  void Touch(const TUrlRow& row);               // its texts changed
  static int SelectionAfterRemoval(int selected, int rowCount);

  // What the view has been told, and bringing it up to date with the deque.
  std::size_t PublishedCount() const;
  const TUrlRow* PublishedRow(int row) const;
  const TUrlRow* RowBySeq(std::uint64_t seq) const;
  std::uint64_t FirstSeq() const { return FRows.front().Seq; }
  std::uint64_t EndSeq() const { return FRows.back().Seq + 1; }
  bool Shows(const TUrlRow& row) const;
  // Publishes the deque's state. Unfiltered: sel is in the deque's numbering, which then is
  // the view's. Filtered: the selection follows the request selected before (selectedSeq, or
  // the last shown row when followLast).
  int Publish(const TSelection& sel);
  int PublishFiltered(std::uint64_t selectedSeq, bool followLast);
  void RebuildShown();
  void EmitRowsChanged(int first, int last);

  std::deque<TUrlRow> FRows;
  std::uint64_t FNextSeq = 0;
  // The newest row of each request id: a finish finds its row without walking the list, which
  // at 100,000 rows and a late finish would cost a walk of them all.
  std::unordered_map<std::int32_t, std::uint64_t> FNewestById;
  void Remember(const TUrlRow& row);
  void Forget(const TUrlRow& row);
  std::mutex FUrlGridLock;  // held by HandleUrlData while it changes the list
  bool FUrlFirstRowFree = true;
  std::int64_t FUrlRowCounter = 0;  // 64 bits: a long-running flood never wraps it
  std::int64_t FPushedOut = 0;
  bool FUrlClearing = false;
  std::size_t FTextBytes = 0;
  std::size_t FMaxTextBytes = kMaxTextBytes;

  // Changed in place since the last publication: the lowest and highest serial numbers, and
  // (for a filter to look at again) each of them.
  std::uint64_t FChangedLow = UINT64_MAX, FChangedHigh = 0;
  std::vector<std::uint64_t> FChanged;

  TUrlFilter FFilter;
  // Unfiltered: the view knows the rows FPublishedFirst .. FPublishedFirst + FPublishedCount.
  std::uint64_t FPublishedFirst = 0;
  std::size_t FPublishedCount = 0;
  // Filtered: the serial numbers of the rows the view knows, oldest first.
  std::deque<std::uint64_t> FShown;
  // Rows from this serial number on came after the last publication.
  std::uint64_t FPublishedEnd = 0;

  std::array<QString, ColumnCount> FTitles;
  QString FDownloadingText, FReadyText, FErrorText, FTimeSeparator, FCutMark;
  TRowColorTable FColors;
  std::function<QDateTime()> FClock;
};
