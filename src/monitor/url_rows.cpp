// SPDX-License-Identifier: GPL-3.0-or-later
#include "url_rows.h"

#include <algorithm>

#include "url_row_rules.h"

// Keeps a bounded deque of request rows in step with its text byte total, its id index and the
// caller's selection. Apply takes the events: a start appends a row or fills the blank one, and a
// finish finds its row through FNewestById and replaces it in place. Serial numbers in the deque
// have no gaps, so a row's position is its number minus FirstSeq(). Code that adds, replaces or
// removes rows must therefore work at the ends only and update FTextBytes and FNewestById with it.
int SelectionAfterRemoval(int selected, int rowCount) {
  if (selected < 0) return TUrlSelection::kKeep;
  // With 4 rows left, index 4 becomes 3, while index 2 stays 2 and now shows a later request.
  return selected < rowCount ? selected : rowCount - 1;
}

TUrlRows::TUrlRows() : FCutMark(DefaultCutMark()) {
  TUrlRow blank;
  blank.Seq = FNextSeq++;
  FRows.push_back(blank);
  FChangesEnd = FNextSeq;
}

const TUrlRow* TUrlRows::BySeq(std::uint64_t seq) const {
  // The range check comes first because the unsigned subtraction below would wrap for a row
  // already pushed out.
  if (seq < FirstSeq() || seq >= EndSeq()) return nullptr;
  return &FRows[static_cast<std::size_t>(seq - FirstSeq())];
}

int TUrlRows::RequestCount() const {
  return FRows.size() == 1 && !FRows.front().HasInfo ? 0 : static_cast<int>(FRows.size());
}

TUrlRow TUrlRows::StartedRow(const TUrlData& data, const QDateTime& now) const {
  TUrlRow row;
  row.HasInfo = true;
  row.Info.Id = data.Id;
  // The append path raises the counter before calling this, filling the blank row does not: the
  // first request gets 0, the second 1.
  row.Number = FUrlRowCounter;
  const QTime time = now.time();
  row.TimeSecs = time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
  row.StartedMs = now.toMSecsSinceEpoch();
  row.ChangedMs = row.StartedMs;
  row.Url = KeptText(data.Url, FCutMark);
  return row;
}

void TUrlRows::ApplyFinished(TUrlRow& row, const TUrlData& data, const QDateTime& now) {
  // Works on a copy, since ReplaceRow still needs the old texts to take their bytes off the total.
  TUrlRow finished = row;
  finished.ChangedMs = now.toMSecsSinceEpoch();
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

std::size_t TUrlRows::TextBytes(const TUrlRow& row) {
  return sizeof(QChar) *
         static_cast<std::size_t>(row.Url.size() + row.Response.size() + row.Info.FilePath.size());
}

// The old row's bytes and id must be taken out before the assignment overwrites them, and the new
// ones entered after it. The raised version is how the sorter notices the change.
void TUrlRows::ReplaceRow(TUrlRow& row, TUrlRow with) {
  with.Seq = row.Seq;
  with.Version = row.Version + 1;
  FTextBytes -= TextBytes(row);
  FTextBytes += TextBytes(with);
  Forget(row);
  row = std::move(with);
  Remember(row);
  Touch(row);
}

void TUrlRows::Remember(const TUrlRow& row) {
  if (row.HasInfo) FNewestById[row.Info.Id] = row.Seq;
}

void TUrlRows::Forget(const TUrlRow& row) {
  if (!row.HasInfo) return;
  const auto found = FNewestById.find(row.Info.Id);
  // A newer row may have taken over the id: if rows 3 and 9 both carry id 7, dropping row 3 must
  // leave the entry pointing to 9.
  if (found != FNewestById.end() && found->second == row.Seq) FNewestById.erase(found);
}

void TUrlRows::Touch(const TUrlRow& row) {
  FChanges.Low = std::min(FChanges.Low, row.Seq);
  FChanges.High = std::max(FChanges.High, row.Seq);
  // Rows appended since the reset still widen Low and High but are not listed one by one.
  if (FKeepChangedSeqs && row.Seq < FChangesEnd) FChanges.Seqs.push_back(row.Seq);
}

void TUrlRows::ResetChanges(bool keepSeqs) {
  FChanges.Seqs.clear();
  // Low above High means that nothing has changed.
  FChanges.Low = UINT64_MAX;
  FChanges.High = 0;
  FKeepChangedSeqs = keepSeqs;
  FChangesEnd = EndSeq();
}

std::vector<std::uint64_t> TUrlRows::TakeChangedSeqs() {
  std::vector<std::uint64_t> seqs = std::move(FChanges.Seqs);
  FChanges.Seqs.clear();
  std::sort(seqs.begin(), seqs.end());
  // A row changed twice was noted twice; unique removes only neighbours, hence the sort before it.
  seqs.erase(std::unique(seqs.begin(), seqs.end()), seqs.end());
  return seqs;
}

// The count must not exceed the rows held. The selection is left to the caller, and a caller that
// empties the deque must add a row at once, because FirstSeq() and EndSeq() read its ends.
void TUrlRows::DropOldest(int count) {
  for (int i = 0; i < count; ++i) {
    FTextBytes -= TextBytes(FRows[i]);
    Forget(FRows[i]);
    if (FRows[i].HasInfo) ++FPushedOut;
  }
  FRows.erase(FRows.begin(), FRows.begin() + count);
}

void TUrlRows::TrimToTextBudget(TUrlSelection& sel) {
  if (FTextBytes <= FMaxTextBytes) return;
  // Counts first and erases once. With a budget of 100 and rows of 60, 30 and 50 bytes, dropping
  // the first leaves 80 and ends the loop. The last row stays even when it alone is over the
  // budget.
  std::size_t bytes = FTextBytes;
  int drop = 0;
  const int rows = static_cast<int>(FRows.size());
  while (bytes > FMaxTextBytes && drop < rows - 1) bytes -= TextBytes(FRows[drop++]);
  if (drop == 0) return;
  DropOldest(drop);
  sel.Select(SelectionAfterRemoval(sel.Current, static_cast<int>(FRows.size())));
}

void TUrlRows::Apply(const TUrlData& data, const QDateTime& now, int reqBufLen,
                     TUrlSelection& sel) {
  const auto rows = [this] { return static_cast<int>(FRows.size()); };
  // Must be read before any row comes or goes: a selection on the last row follows the newest
  // request.
  const bool followLast = sel.Current == rows() - 1;

  if (!data.Finished && !FUrlFirstRowFree) {
    ++FUrlRowCounter;
    TUrlRow row = StartedRow(data, now);
    row.Seq = FNextSeq++;
    FTextBytes += TextBytes(row);
    Remember(row);
    // The bound includes the title row: at 100, a list of 99 rows drops one before adding one and
    // stays at 99.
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
    // A finish for a request whose row is gone or never came changes nothing.
    if (found == FNewestById.end()) return;
    ApplyFinished(FRows[static_cast<std::size_t>(found->second - FirstSeq())], data, now);
  }
  if (rows() >= reqBufLen) DeleteOldest(sel);
  TrimToTextBudget(sel);
  FUrlFirstRowFree = false;
}

void TUrlRows::DeleteOldest(TUrlSelection& sel) {
  if (FRows.size() > 1) {
    DropOldest(1);
  } else {
    if (FRows[0].HasInfo) ++FPushedOut;
    ReplaceRow(FRows[0], TUrlRow());
  }
  sel.Select(SelectionAfterRemoval(sel.Current, static_cast<int>(FRows.size())));
}

void TUrlRows::Clear() {
  // Same end as deleting the oldest row until one is left and blanking that one, in one step.
  if (FRows.size() > 1) {
    // Stops before the last row, whose bytes and id ReplaceRow takes out below; doing it here too
    // would subtract them twice.
    for (std::size_t i = 0; i + 1 < FRows.size(); ++i) {
      FTextBytes -= TextBytes(FRows[i]);
      Forget(FRows[i]);
    }
    FRows.erase(FRows.begin(), FRows.end() - 1);
  }
  ReplaceRow(FRows.front(), TUrlRow());
  FUrlFirstRowFree = true;
  FPushedOut = 0;
}

int TUrlRows::TrimToBound(int reqBufLen, TUrlSelection& sel) {
  // A bound of 100 keeps 99 rows, so 150 rows lose 51; the floor of 1 keeps the deque from
  // becoming empty.
  const int keep = std::max(reqBufLen - 1, 1);
  const int drop = static_cast<int>(FRows.size()) - keep;
  if (drop <= 0) return 0;
  DropOldest(drop);
  sel.Select(SelectionAfterRemoval(sel.Current, static_cast<int>(FRows.size())));
  return drop;
}
