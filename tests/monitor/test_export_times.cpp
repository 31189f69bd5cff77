// SPDX-License-Identifier: GPL-3.0-or-later
// Exported times carry the offset from UTC that held at each request's moment. Run with
// TZ=Europe/Berlin: in the hour repeated when summer time ends, two requests an hour apart read
// the same local time, and only the offset tells them apart.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QTimeZone>

#include "monitor/request_export.h"
#include "monitor/url_list_model.h"
#include "url_events.h"

namespace {

TEST(ExportTimes, TheRepeatedAutumnHourKeepsItsTrueOffsets) {
  ASSERT_EQ(QTimeZone::systemTimeZoneId(), "Europe/Berlin") << "run with TZ=Europe/Berlin";
  // 00:30 and 01:30 UTC on the last Sunday of October 2026: both 02:30 in Berlin.
  const qint64 first = QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch();
  qint64 now = first;
  TUrlListModel model;
  model.SetDateTimeClock([&now] { return QDateTime::fromMSecsSinceEpoch(now); });
  int selected = 0;
  const auto apply = [&](const TUrlData& data) {
    const int r = model.HandleUrlData(data, selected, 5000);
    if (r >= 0) selected = r;
  };
  apply(StartEvent(1, "http://t/1"));
  now += 2500;
  apply(FinishEvent(1, 200));
  now = first + 3600 * 1000;
  apply(StartEvent(2, "http://t/2"));
  EXPECT_EQ(model.CellText(0, TUrlListModel::colTime), model.CellText(1, TUrlListModel::colTime));

  const std::vector<TExportRow> rows = ExportSnapshot(model.ShownRows());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Started.toMSecsSinceEpoch(), first);
  EXPECT_EQ(rows[1].Started.toMSecsSinceEpoch(), first + 3600 * 1000);
  EXPECT_EQ(rows[0].DurationMs, 2500);
  EXPECT_EQ(rows[1].DurationMs, -1);  // still running
  QBuffer csv;
  csv.open(QIODevice::WriteOnly);
  ASSERT_TRUE(WriteCsv(rows, csv));
  const QList<QByteArray> lines = csv.data().split('\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_TRUE(lines[1].startsWith("0,2026-10-25T02:30:00.000+02:00,")) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith("1,2026-10-25T02:30:00.000+01:00,")) << lines[2].toStdString();
}

}  // namespace
