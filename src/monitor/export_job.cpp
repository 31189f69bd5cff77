// SPDX-License-Identifier: GPL-3.0-or-later
#include "export_job.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

#include "localization/gnugettext.h"
#include "utils/atomic_file.h"
#include "utils/file_dialogs.h"

// Asks for a file name, derives the format from it and writes the rows there. Run hands a short
// list straight to Write with no progress callback; a longer one goes to a worker thread that
// calls the same Write, while the GUI thread polls atomics in a shared block and feeds the
// progress dialog. A cancel travels the other way, as the callback's return value, so it takes
// effect at the next progress report.
QString TExportJob::AskPath(QWidget* parent) {
  TSaveFileRequest request;
  request.Parent = parent;
  request.Caption = Translate("Export");
  request.Suggested = QStringLiteral("vantoview-requests.csv");
  request.Filters = {Translate("CSV table (*.csv)"), Translate("HTTP archive (*.har)")};
  request.Suffixes = {QStringLiteral("csv"), QStringLiteral("har")};
  return AskSaveFileName(request).Path;
}

// Only the end of the name counts, in either case of letters: "a.HAR" is Har, while "a.har.csv"
// and a name without an extension are Csv.
TExportFormat TExportJob::FormatOf(const QString& path) {
  return path.endsWith(QLatin1String(".har"), Qt::CaseInsensitive) ? TExportFormat::Har
                                                                   : TExportFormat::Csv;
}

TExportResult TExportJob::Write(const std::vector<TExportRow>& rows, const QString& path,
                                TExportFormat format, const TExportProgress& progress,
                                const std::vector<int>& columns) {
  TExportResult result;
  bool stopped = false;
  // Remembers that the caller stopped the writing, as a false from the writers alone does not tell
  // a cancel from a failure. An empty progress never stops it.
  const TExportProgress watch = [&](std::size_t written) {
    stopped = progress && !progress(written);
    return !stopped;
  };
  TAtomicFile file(path);
  if (!file.Open()) {
    result.Error = file.ErrorString();
    return result;
  }
  const bool complete = format == TExportFormat::Har
                            ? WriteHar(rows, file.Device(), QStringLiteral("Vantoview"),
                                       QStringLiteral(VV_VERSION), watch)
                            : WriteCsv(rows, columns, file.Device(), watch);
  if (!complete) {
    result.Cancelled = stopped;
    if (!stopped) result.Error = file.ErrorString();
    file.Cancel();
    return result;
  }
  // Commit can still fail after the writer has finished, so Written is set only past it.
  if (!file.Commit()) {
    result.Error = file.ErrorString();
    return result;
  }
  result.Written = true;
  return result;
}

TExportResult TExportJob::Run(QWidget* parent, std::vector<TExportRow> rows, const QString& path,
                              TExportFormat format, const std::vector<int>& columns) {
  // Exactly 20000 rows are still written here, without a dialog; 20001 start the worker.
  if (rows.size() <= kBackgroundRows) return Write(rows, path, format, {}, columns);

  // Shared with the worker: it outlives this call only until it has seen the cancel.
  struct TShared {
    std::vector<TExportRow> Rows;
    std::atomic<std::size_t> Written{0};
    std::atomic<bool> Cancel{false};
    std::atomic<bool> Done{false};
    TExportResult Result;
  };
  auto shared = std::make_shared<TShared>();
  shared->Rows = std::move(rows);
  // Counted in the shared block, since rows has been moved from.
  const int total = static_cast<int>(shared->Rows.size());

  QProgressDialog dialog(Translate("Exporting %1 requests...").arg(total),
                         TranslateResourceString("Cancel"), 0, total, parent);
  dialog.setObjectName(QStringLiteral("dlgExport"));
  dialog.setWindowTitle(Translate("Export"));
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setMinimumDuration(0);
  // With auto-close and auto-reset on, the dialog would hide at its maximum, while the worker may
  // still have the file to commit.
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);

  std::thread worker([shared, path, format, columns] {
    shared->Result = Write(
        shared->Rows, path, format,
        [&shared = *shared](std::size_t written) {
          shared.Written = written;
          return !shared.Cancel.load();
        },
        columns);
    // Set after Result, so a poll that sees Done finds the result complete.
    shared->Done = true;
  });

  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    // The dialog's Cancel, by button, Escape or a screen reader, shows in wasCanceled().
    if (dialog.wasCanceled()) shared->Cancel = true;
    dialog.setValue(static_cast<int>(shared->Written.load()));
    if (shared->Done) loop.quit();
  });
  poll.start(50);
  dialog.show();
  loop.exec();
  // The poll ends the loop on Done, not on the cancel itself. A cancel after the last progress
  // report comes too late, and Result then tells how the write really ended.
  worker.join();
  return shared->Result;
}
