#pragma once
// The monitor list: one row per reported request, the newest at the bottom, bounded by
// GUIConf.ReqBufLen. The title row of the list is the view's horizontal header, so a bound of N
// (title row included) keeps at most N - 1 data rows. There is always at least one data row:
// an empty list shows one blank row without a record.
//
// Rows live in a deque: the oldest goes and the newest comes at constant cost. At the bound a
// new request shifts the contents up by one row instead of removing and inserting a row, so
// the row count, the selected index and the view's row bookkeeping stay as they are (removing
// the first of 100,000 rows from a QTableView costs time in proportion to the rows).
//
// The operations that move rows return the row the view should select afterwards
// (kKeepSelection: leave the selection alone), so the selection rules need no view to be tested.
#include <QAbstractTableModel>
#include <QString>
#include <QTime>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "server_link/wire/wire_records.h"
#include "url_data_info.h"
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
  static constexpr std::size_t kMaxTextBytes = 256 * 1024 * 1024;

  explicit TUrlListModel(QObject* parent = nullptr);
  ~TUrlListModel() override;

  // Titles and state words in the current language; the window calls this once at creation.
  void SetUrlGridTitles();

  // Applies one URL_DATA event. selected: the view's selected row (-1: none), reqBufLen: the bound
  // in rows with the title row included.
  int HandleUrlData(const TUrlData& data, int selected, int reqBufLen);

  // Removes one data row (the last one left is blanked instead).
  int DeleteGridRow(int row, int selected);
  // Leaves one blank data row; returns it (row 0) as the one to select.
  int ClearGrid();
  // The clear of the list as the user asks for it: events are dropped meanwhile, the next
  // request fills the blank row, and the running number goes on.
  int ClearList();
  // Drops the oldest rows at once until the bound holds (a bound below 2 keeps one row).
  int TrimToBound(int reqBufLen, int selected);

  // The rows as the grid knows them.
  int DataRowCount() const { return static_cast<int>(FRows.size()); }
  int LastRow() const { return DataRowCount() - 1; }
  const TURLDataInfo* Info(int row) const;  // null: no record (blank row) or no such row
  QString CellText(int row, int column) const;
  QString Title(int column) const;
  TRowColors Colors(int row, bool selected) const;
  // Hint text of a row: its URL, its cache file path, or both on two lines; each cut after
  // kMaxHintChars characters.
  static constexpr int kMaxHintChars = 1000;
  QString HintText(int row, bool showUrl, bool showFilePath) const;

  bool UrlFirstRowFree() const { return FUrlFirstRowFree; }
  std::int64_t UrlRowCounter() const { return FUrlRowCounter; }
  bool UrlClearing() const { return FUrlClearing; }

  // The clock that stamps new rows (local time); tests set a fixed one.
  void SetClock(std::function<QTime()> clock);

  // QAbstractItemModel
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct TUrlRow {
    TURLDataInfo Info;
    bool HasInfo = false;
    std::int32_t TimeSecs = 0;
    std::int64_t Number = 0;
    std::uint64_t InetBytes = 0;
    std::uint64_t CacheBytes = 0;
    QString Url;
    QString Response;  // the Response cell once finished
  };

  TUrlRow StartedRow(const TUrlData& data) const;
  void ApplyFinished(TUrlRow& row, const TUrlData& data);
  void RemoveOldest(int count);
  // The bytes the texts of a row hold; FTextBytes is their sum over the list.
  static std::size_t TextBytes(const TUrlRow& row);
  void ReplaceRow(TUrlRow& row, TUrlRow with);
  // Drops the oldest rows while the texts of the list hold more than kMaxTextBytes.
  int TrimToTextBudget(int selected);
  void EmitRowChanged(int row);
  static int SelectionAfterRemoval(int selected, int rowCount);

  std::deque<TUrlRow> FRows;
  std::mutex FUrlGridLock;  // held by HandleUrlData while it changes the list
  bool FUrlFirstRowFree = true;
  std::int64_t FUrlRowCounter = 0;  // 64 bits: a long-running flood never wraps it
  std::size_t FTextBytes = 0;
  bool FUrlClearing = false;

  std::array<QString, ColumnCount> FTitles;
  QString FDownloadingText, FReadyText, FErrorText, FTimeSeparator, FCutMark;
  TRowColorTable FColors;
  std::function<QTime()> FClock;
};
