// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The monitor list's rows and the rules that change them, with no view attached: one row per
// reported request, the newest at the back, bounded in rows and in text bytes. There is always
// at least one row: an empty list holds one blank row without a record.
//
// Rows live in a deque and carry a serial number, so the oldest goes and the newest comes at
// constant cost, and whoever shows the rows can tell which ones it already knows.
//
// The rules move the selection as the list would: operations take the selected row (in the
// deque's numbering) and leave in a TUrlSelection where it goes, so they are tested without a
// view.
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "server_link/wire/wire_records.h"
#include "url_data_info.h"

struct TUrlRow {
  std::uint64_t Seq = 0;      // serial number of the row, never reused
  std::uint32_t Version = 0;  // grows with every change of the row's texts
  TURLDataInfo Info;
  bool HasInfo = false;
  std::int32_t TimeSecs = 0;   // local time of day the request started, as the list shows it
  std::int64_t StartedMs = 0;  // UTC, milliseconds since the epoch: the first event
  std::int64_t ChangedMs = 0;  // UTC, milliseconds since the epoch: the last change
  std::int64_t Number = 0;
  std::uint64_t InetBytes = 0;
  std::uint64_t CacheBytes = 0;
  int HttpCode = 0;
  std::uint32_t ErrorCode = 0;
  QString Url;
  QString Response;  // the Response cell once finished
};

// Where the selection goes after a change, in the deque's numbering.
struct TUrlSelection {
  static constexpr int kKeep = -1;
  int Current = kKeep;
  bool Moved = false;
  void Select(int row) {
    if (row == kKeep) return;
    Current = row;
    Moved = true;
  }
};

class TUrlRows {
 public:
  // The list's texts never hold more than this, whatever the bound in rows: rows of huge URLs
  // are pushed out by bytes before the bound is reached.
  static constexpr std::size_t kMaxTextBytes = 128 * 1024 * 1024;

  TUrlRows();

  void SetMaxTextBytes(std::size_t bytes) { FMaxTextBytes = bytes; }  // a smaller one, for tests
  // The mark put after a text cut to its kept length, %1 standing for the whole length.
  void SetCutMark(const QString& mark) { FCutMark = mark; }

  // Applies one URL_DATA event; reqBufLen is the bound in rows with the title row included.
  void Apply(const TUrlData& data, const QDateTime& now, int reqBufLen, TUrlSelection& sel);
  // DeleteGridRow of the oldest row: it goes, or is blanked when it is the last one left.
  void DeleteOldest(TUrlSelection& sel);
  // Leaves one blank row; the running number goes on.
  void Clear();
  // Drops the oldest rows at once until the bound holds (a bound below 2 keeps one row).
  // Returns how many went.
  int TrimToBound(int reqBufLen, TUrlSelection& sel);

  std::size_t Size() const { return FRows.size(); }
  const TUrlRow& operator[](std::size_t i) const { return FRows[i]; }
  const TUrlRow& Back() const { return FRows.back(); }
  std::uint64_t FirstSeq() const { return FRows.front().Seq; }
  std::uint64_t EndSeq() const { return FRows.back().Seq + 1; }
  const TUrlRow* BySeq(std::uint64_t seq) const;

  // Requests held (the blank row is none), and requests pushed out by the bound since start or
  // the last clear.
  int RequestCount() const;
  std::int64_t PushedOut() const { return FPushedOut; }
  bool UrlFirstRowFree() const { return FUrlFirstRowFree; }
  std::int64_t UrlRowCounter() const { return FUrlRowCounter; }

  // Rows changed in place since the last ResetChanges: the lowest and highest serial numbers,
  // and, when asked for, each of them among the rows that existed at that reset.
  struct TChanges {
    std::uint64_t Low = UINT64_MAX;
    std::uint64_t High = 0;
    std::vector<std::uint64_t> Seqs;
  };
  const TChanges& Changes() const { return FChanges; }
  // The serial numbers kept, each once and in order; they are no longer kept afterwards.
  std::vector<std::uint64_t> TakeChangedSeqs();
  void ResetChanges(bool keepSeqs);

  // The link to the server went down: the requests running now will never be told finished.
  void NoteLinkLost() { FLinkLostBefore = FNextSeq; }
  bool LinkLostWhileRunning(const TUrlRow& row) const {
    return row.HasInfo && !row.Info.Finished && row.Seq < FLinkLostBefore;
  }

 private:
  TUrlRow StartedRow(const TUrlData& data, const QDateTime& now) const;
  void ApplyFinished(TUrlRow& row, const TUrlData& data, const QDateTime& now);
  void DropOldest(int count);
  void TrimToTextBudget(TUrlSelection& sel);
  static std::size_t TextBytes(const TUrlRow& row);
  void ReplaceRow(TUrlRow& row, TUrlRow with);  // keeps the row's serial number
  void Touch(const TUrlRow& row);               // its texts changed
  void Remember(const TUrlRow& row);
  void Forget(const TUrlRow& row);

  std::deque<TUrlRow> FRows;
  std::uint64_t FNextSeq = 0;
  // The newest row of each request id: a finish finds its row without walking the list, which
  // at 100,000 rows and a late finish would cost a walk of them all.
  std::unordered_map<std::int32_t, std::uint64_t> FNewestById;
  bool FUrlFirstRowFree = true;
  std::int64_t FUrlRowCounter = 0;  // 64 bits: a long-running flood never wraps it
  std::int64_t FPushedOut = 0;
  std::size_t FTextBytes = 0;
  std::size_t FMaxTextBytes = kMaxTextBytes;
  QString FCutMark;

  TChanges FChanges;
  bool FKeepChangedSeqs = false;
  std::uint64_t FChangesEnd = 0;      // rows from here on came after the last reset
  std::uint64_t FLinkLostBefore = 0;  // rows before this one were there when the link went down
};

// Where the selection goes when rows above it were removed: the same index while it exists,
// else the last row.
int SelectionAfterRemoval(int selected, int rowCount);
