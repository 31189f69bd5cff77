// SPDX-License-Identifier: GPL-3.0-or-later
// Writing an export to disk: whole or not at all, in the background for many rows, cancellable,
// and through the Monitor page's Export button.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <cstring>

#include "file_dialog_script.h"
#include "link_recorder.h"
#include "message_box_capture.h"
#include "monitor/export_job.h"
#include "monitor/filter_bar.h"
#include "monitor/monitor_page.h"
#include "monitor/url_list_model.h"
#include "settings_sandbox.h"
#include "url_events.h"

namespace {

std::vector<TExportRow> Rows(std::size_t count) {
  TExportRow row;
  row.Started = QDateTime(QDate(2026, 12, 16), QTime(9, 0));
  row.Url = QStringLiteral("http://t/tile.png");
  row.Finished = true;
  row.HttpCode = 200;
  return std::vector<TExportRow>(count, row);
}

QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ExportJob : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FOld = FDir.filePath(QStringLiteral("old.csv"));
    QFile file(FOld);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("what was there");
  }
  // Hidden ones too: a half-written export would be one.
  QStringList Entries() const {
    return QDir(FDir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  }

  QTemporaryDir FDir;
  QString FOld;
};

TEST_F(ExportJob, FormatFollowsTheExtension) {
  EXPECT_EQ(TExportJob::FormatOf("a.har"), TExportFormat::Har);
  EXPECT_EQ(TExportJob::FormatOf("a.HAR"), TExportFormat::Har);
  EXPECT_EQ(TExportJob::FormatOf("a.csv"), TExportFormat::Csv);
  EXPECT_EQ(TExportJob::FormatOf("a.txt"), TExportFormat::Csv);
}

TEST_F(ExportJob, WritesTheWholeFile) {
  const TExportResult result = TExportJob::Write(Rows(3), FOld, TExportFormat::Csv);
  EXPECT_TRUE(result.Written);
  EXPECT_EQ(Read(FOld).count('\n'), 4);
  EXPECT_EQ(Entries(), QStringList{"old.csv"});  // no file left beside it
}

// A stopped export leaves the old file as it was, and nothing beside it.
TEST_F(ExportJob, StoppedWriteChangesNothing) {
  const TExportResult result = TExportJob::Write(
      Rows(5000), FOld, TExportFormat::Har, [](std::size_t written) { return written < 1000; });
  EXPECT_FALSE(result.Written);
  EXPECT_TRUE(result.Cancelled);
  EXPECT_TRUE(result.Error.isEmpty());
  EXPECT_EQ(Read(FOld), "what was there");
  EXPECT_EQ(Entries(), QStringList{"old.csv"});
}

// A folder the user may not write to: the export fails with a reason, the old file stays.
TEST_F(ExportJob, ReadOnlyFolderFailsAndKeepsTheOldFile) {
  const QString folder = FDir.filePath(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString target = folder + QStringLiteral("/requests.csv");
  {
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old export");
  }
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0666), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(FDir.path()).constData(), 0755), 0);
  EXPECT_EXIT(
      {
        // Root writes into read-only folders, so the export runs as nobody.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
        const TExportResult result = TExportJob::Write(Rows(10), target, TExportFormat::Csv);
        std::_Exit(!result.Written && !result.Cancelled && !result.Error.isEmpty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(Read(target), "old export");
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"requests.csv"});
  ::chmod(QFile::encodeName(folder).constData(), 0755);
}

// An export over a FIFO or a folder is refused and leaves it as it was; a failed write names
// the system's reason.
TEST_F(ExportJob, RefusesWhatIsNoFileAndNamesTheSystemsReason) {
  const QString fifo = FDir.filePath(QStringLiteral("pipe.csv"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
  for (const QString& target : {fifo, FDir.path()}) {
    const TExportResult result = TExportJob::Write(Rows(10), target, TExportFormat::Csv);
    EXPECT_FALSE(result.Written);
    EXPECT_EQ(result.Error, "not a regular file");
  }
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // A file size limit fails the write as a full disk does, even for root.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The HAR goes out a megabyte at a time: a write that the system takes only in part.
  const TExportResult full = TExportJob::Write(Rows(5000), FOld, TExportFormat::Har);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(full.Written);
  EXPECT_EQ(full.Error, QString::fromLocal8Bit(std::strerror(EFBIG)));
  EXPECT_EQ(Read(FOld), "what was there");
  EXPECT_EQ(Entries(), (QStringList{"old.csv", "pipe.csv"}));
}

// Many rows go to a worker behind a progress dialog; its Cancel stops the export.
TEST_F(ExportJob, ManyRowsInTheBackgroundCanBeCancelled) {
  const QString path = FDir.filePath(QStringLiteral("many.csv"));
  const TExportResult done = TExportJob::Run(nullptr, Rows(30000), path, TExportFormat::Csv);
  EXPECT_TRUE(done.Written);
  EXPECT_EQ(Read(path).count('\n'), 30001);

  bool sawDialog = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QProgressDialog*>(widget);
          dialog != nullptr && dialog->objectName() == "dlgExport") {
        sawDialog = true;
        dialog->cancel();
      }
  });
  const TExportResult cancelled = TExportJob::Run(nullptr, Rows(300000), FOld, TExportFormat::Har);
  EXPECT_TRUE(sawDialog);
  EXPECT_TRUE(cancelled.Cancelled);
  EXPECT_FALSE(cancelled.Written);
  EXPECT_EQ(Read(FOld), "what was there");
}

// The Export button writes what the list shows, with the filter, where the user said, in the
// format of the filter picked when the name has no extension; a failure says why once.
TEST_F(ExportJob, ExportButtonWritesTheShownRows) {
  TSettingsSandbox settings;
  ASSERT_TRUE(settings.IsValid());
  TLinkRecorder link;
  TMonitorPage page(&link);
  for (int id = 0; id < 4; ++id) {
    const TUrlData data = StartEvent(id, "http://t/" + std::to_string(id));
    page.HandleUrlDataBatch(&data, 1);
  }
  page.FilterBar->edtFilter->setText("-t/1");
  TFileDialogScript dialogs;
  dialogs.AnswerSave(FDir.filePath(QStringLiteral("shown")), 0);
  page.sbURLExport->click();
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_EQ(dialogs.Asked[0].Filters.size(), 2);
  const QList<QByteArray> lines = Read(FDir.filePath(QStringLiteral("shown.csv"))).split('\n');
  ASSERT_EQ(lines.size(), 5);  // header, three shown rows
  EXPECT_TRUE(lines[2].contains("http://t/2"));

  dialogs.AnswerSave(FDir.filePath(QStringLiteral("archive")), 1);
  page.sbURLExport->click();
  EXPECT_TRUE(Read(FDir.filePath(QStringLiteral("archive.har"))).startsWith("{"));

  TMessageBoxCapture boxes;
  dialogs.AnswerSave(FDir.filePath("no/such/folder/x.har"));
  page.sbURLExport->click();
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_TRUE(boxes.Shown[0].Text.contains("no/such/folder/x.har"));
  EXPECT_EQ(boxes.Shown[0].Title, "Export");

  page.sbURLExport->click();  // nothing queued: the user cancelled
  EXPECT_EQ(dialogs.Asked.size(), 4u);
  EXPECT_EQ(boxes.Shown.size(), 1u);
}

}  // namespace
