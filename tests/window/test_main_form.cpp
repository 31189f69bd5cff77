// The real main window, offscreen, with its settings in a temporary working directory.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTableView>

#include <memory>

#include "window/main_form.h"
#include "config/config.h"
#include "settings_sandbox.h"
#include "sim_process.h"
#include "wait_until.h"
#include "server_link/soc_thread.h"

namespace {

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FSettings.IsValid());
    GUIConf.GUIPort = 1;  // nothing listens there unless a test starts the simulator
  }
  void TearDown() override { FForm.reset(); }
  TForm1& Form() {
    if (!FForm) FForm = std::make_unique<TForm1>();
    return *FForm;
  }
  QString Panel(int i) { return Form().StatusPanels[i]->text(); }
  QGroupBox* ServerGroup() { return Form().findChild<QGroupBox*>("gbServerOptions"); }

  TSettingsSandbox FSettings;
  std::unique_ptr<TForm1> FForm;
};

// The limit holds for the whole window, frame included.
void ExpectMinimumOuterSize(TForm1& form) {
  const QSize frame = form.frameGeometry().size() - form.geometry().size();
  EXPECT_EQ(form.minimumSize() + frame, QSize(766, 544));
  EXPECT_GE(form.frameGeometry().width(), 766);
  EXPECT_GE(form.frameGeometry().height(), 544);
}

TEST_F(MainFormTest, WithoutSettingsOpensAtDesignSizeAndShowsNoConnection) {
  EXPECT_EQ(Form().size(), QSize(814, 541));
  Form().show();
  ExpectMinimumOuterSize(Form());
  EXPECT_EQ(Form().windowTitle(), "Vantoview");
  EXPECT_EQ(Panel(4), "no connection    ");
  EXPECT_EQ(Form().StatusPanels[4]->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_FALSE(ServerGroup()->isEnabled());
}

TEST_F(MainFormTest, GeometryNeedsBothWidthAndHeight) {
  GUIConf.Width = 900;
  GUIConf.Height = 0;
  GUIConf.Left = 50;
  GUIConf.Top = 60;
  EXPECT_EQ(Form().size(), QSize(814, 541));

  FForm.reset();
  GUIConf.Width = 900;
  GUIConf.Height = 700;
  Form().show();
  EXPECT_EQ(Form().size(), QSize(900, 700));

  Form().resize(100, 100);  // the window cannot be made smaller than the limit
  QCoreApplication::processEvents();
  ExpectMinimumOuterSize(Form());
}

TEST_F(MainFormTest, StoredWidthsOnlyForTheColumnsStored) {
  GUIConf.ColumnWidths = {40, 60, 300};
  QTableView* grid = Form().findChild<QTableView*>("URLGrid");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->columnWidth(0), 40);
  EXPECT_EQ(grid->columnWidth(1), 60);
  for (int c = 3; c < 8; ++c) EXPECT_EQ(grid->columnWidth(c), 64) << c;
}

TEST_F(MainFormTest, StartAndCloseWritesEverySettingBack) {
  LoadGUIConf();
  GUIConf.GUIPort = 1;
  Form().show();
  Form().resize(900, 650);
  FForm.reset();
  SaveGUIConf();

  QFile file(GUIConfFilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  for (const char* key : {"ServerAddr=127.0.0.1", "GUIPort=1", "Top=", "Left=", "Width=900",
                          "Height=650", "Maximized=0", "OnTop=0", "ShowUrlHint=1",
                          "ShowFileNameHint=1", "ReqBufLen=5000", "Column1=38", "Column8=",
                          "lang=ru"})
    EXPECT_TRUE(text.contains(QLatin1String(key))) << key << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains(QLatin1String("Column9")));
}

TEST_F(MainFormTest, LostLinkResetsTheWindowAndAReconnectAsksAgain) {
  TSimProcess sim;
  ASSERT_TRUE(sim.Start());
  GUIConf.GUIPort = sim.Port();
  Form().show();

  ASSERT_TRUE(WaitUntil([&] { return Form().windowTitle().startsWith("Vantorix "); }, 8000));
  ASSERT_TRUE(WaitUntil([&] { return ServerGroup()->isEnabled(); }, 8000));
  ASSERT_TRUE(WaitUntil([&] { return Panel(0).startsWith("D: "); }, 8000));
  EXPECT_EQ(Panel(4), QStringLiteral("[127.0.0.1:%1]    ").arg(sim.Port()));

  const int versions = sim.LogLines().count("GET_VERSION");
  const int options = sim.LogLines().count("GET_OPTIONS");
  sim.Kill();
  ASSERT_TRUE(WaitUntil([&] { return Panel(4) == "no connection    "; }, 8000));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Panel(i).isEmpty()) << i;
  EXPECT_EQ(Form().windowTitle(), "Vantoview");
  EXPECT_FALSE(ServerGroup()->isEnabled());

  ASSERT_TRUE(sim.Restart());
  EXPECT_TRUE(sim.WaitForLogCount("GET_VERSION", versions + 1, 8000));
  EXPECT_TRUE(sim.WaitForLogCount("GET_OPTIONS", options + 1, 8000));
  EXPECT_TRUE(WaitUntil([&] { return ServerGroup()->isEnabled(); }, 8000));
}

}  // namespace
