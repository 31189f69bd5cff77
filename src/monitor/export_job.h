// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing the monitor list's snapshot to a file, once the user has said where: at once for a few
// rows; for many, off the GUI thread behind a progress dialog that can cancel. The file is replaced
// whole or not at all.
#include <QString>

#include <functional>
#include <vector>

#include "request_export.h"

class QWidget;

struct TExportResult {
  bool Written = false;
  bool Cancelled = false;
  QString Error;  // why it failed; empty when written or cancelled
};

class TExportJob {
 public:
  // More rows than this go to a worker thread; fewer are written before the call returns.
  static constexpr std::size_t kBackgroundRows = 20000;

  // Asks where to export, offering CSV and HAR; the filter picked decides the extension of a
  // name that has none. Empty: the user cancelled.
  static QString AskPath(QWidget* parent);

  // The format a file name asks for: HAR for ".har", CSV otherwise.
  static TExportFormat FormatOf(const QString& path);

  // Writes the rows to path, on this thread. progress may stop it.
  // columns: the CSV's, in the list's numbering and order (none: the fixed eight, see WriteCsv).
  static TExportResult Write(const std::vector<TExportRow>& rows, const QString& path,
                             TExportFormat format, const TExportProgress& progress = {},
                             const std::vector<int>& columns = {});

  // Writes them as the user asked: a progress dialog under parent for many rows. Returns when
  // done, cancelled or failed.
  static TExportResult Run(QWidget* parent, std::vector<TExportRow> rows, const QString& path,
                           TExportFormat format, const std::vector<int>& columns = {});
};
