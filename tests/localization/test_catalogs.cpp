// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogs against the code: every translatable text of the sources is in the template and
// translated (not fuzzy) in every shipped catalog, and the built catalog serves it.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "catalog_files.h"
#include "localization/gnugettext.h"

namespace {

// Runs the gettext tools as child processes to compare the texts extracted from the sources with
// the template and the .po files, then loads the built Russian catalog and looks texts up in it.
// SetUp extracts a new template into a temporary folder for each test, and the comparisons use it
// as the reference. RunTool returns exit code and output together, so a failed expectation can
// print what the tool said.
struct TRun {
  int ExitCode = -1;
  std::string Output;
};

TRun RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  // The limit is two minutes. A program that cannot be started ends here as well, so a missing
  // tool gives -1 and not an exit code of 0.
  if (!process.waitForFinished(120000)) return {-1, "did not finish: " + Std(program)};
  // The exit code means something only after a normal exit; a crash is mapped to -1.
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAll().toStdString()};
}

const QString kLocaleSource = QStringLiteral(VV_SOURCE_DIR "/locale");

class Catalogs : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FExtracted = FDir.path() + QStringLiteral("/extracted.pot");
    // CMake reads its arguments in order, so the -D values stand before -P to be visible to the
    // script.
    const TRun extract = RunTool(QStringLiteral(VV_CMAKE_COMMAND),
                                 {QStringLiteral("-DSOURCE_DIR=" VV_SOURCE_DIR),
                                  QStringLiteral("-DARGS_FILE=" VV_XGETTEXT_ARGS_FILE),
                                  QStringLiteral("-DOUTPUT=") + FExtracted, QStringLiteral("-P"),
                                  kLocaleSource + QStringLiteral("/extract_pot.cmake")});
    ASSERT_EQ(extract.ExitCode, 0) << extract.Output;
  }
  void TearDown() override { ResetTranslationLayer(); }

  QTemporaryDir FDir;
  QString FExtracted;
};

TEST_F(Catalogs, TemplateHoldsExactlyTheTextsOfTheCode) {
  const QString pot = kLocaleSource + QStringLiteral("/Vantoview.pot");
  // msgcmp reports what its second file has and its first lacks, so both directions need a run
  // with the files swapped. Templates have no translations, hence --use-untranslated.
  const TRun missing =
      RunTool(QStringLiteral("msgcmp"), {QStringLiteral("--use-untranslated"), pot, FExtracted});
  EXPECT_EQ(missing.ExitCode, 0) << "texts of the code missing from locale/Vantoview.pot "
                                    "(cmake --build <dir> --target vv_po):\n"
                                 << missing.Output;
  const TRun stale =
      RunTool(QStringLiteral("msgcmp"), {QStringLiteral("--use-untranslated"), FExtracted, pot});
  EXPECT_EQ(stale.ExitCode, 0) << "texts of locale/Vantoview.pot that the code no longer has:\n"
                               << stale.Output;
}

TEST_F(Catalogs, EveryCatalogTranslatesEveryTextOfTheCode) {
  const QStringList catalogs = QDir(kLocaleSource).entryList({QStringLiteral("*.po")}, QDir::Files);
  // Without this check an empty folder would let the loop below pass without comparing anything.
  ASSERT_TRUE(catalogs.contains(QStringLiteral("ru.po")));
  for (const QString& po : catalogs) {
    // Here --use-untranslated is left out on purpose of the check: an entry with an empty
    // translation counts as an error.
    const TRun compare =
        RunTool(QStringLiteral("msgcmp"), {kLocaleSource + QLatin1Char('/') + po, FExtracted});
    EXPECT_EQ(compare.ExitCode, 0) << Std(po) << ": missing, untranslated or fuzzy texts:\n"
                                   << compare.Output;
  }
}

TEST_F(Catalogs, BuiltRussianCatalogServesTheWindowTexts) {
  ResetTranslationLayer();
  BindDomainToDirectory(QStringLiteral("Vantoview"), QStringLiteral(VV_BINARY_DIR "/locale/"));
  SelectTextDomain(QStringLiteral("Vantoview"));
  SetLanguage(QStringLiteral("ru"));
  EXPECT_EQ(Std(Translate("Monitor")), "Монитор");
  EXPECT_EQ(Std(Translate("Changes will take effect after restarting the program.")),
            "Изменения вступят в силу после перезапуска программы.");
  // A count takes the Russian form its number needs.
  const auto saved = [](unsigned long n) {
    return Std(TranslatePlural("Saved %1 row to %2", "Saved %1 rows to %2", n));
  };
  // A last digit of 1 takes the first form unless the number ends in 11, so 21 goes with 1. Last
  // digits 2 to 4 take the second unless it ends in 12 to 14: 1694 ends in 94 and goes with 3. The
  // others, such as 11 and 25, take the third.
  EXPECT_EQ(saved(1), "Сохранена %1 строка в %2");
  EXPECT_EQ(saved(21), "Сохранена %1 строка в %2");
  EXPECT_EQ(saved(3), "Сохранены %1 строки в %2");
  EXPECT_EQ(saved(11), "Сохранено %1 строк в %2");
  EXPECT_EQ(saved(1694), "Сохранены %1 строки в %2");
  EXPECT_EQ(saved(25), "Сохранено %1 строк в %2");
  SetLanguage(QStringLiteral("en"));
  EXPECT_EQ(Std(Translate("Monitor")), "Monitor");
  EXPECT_EQ(saved(1), "Saved %1 row to %2");
  EXPECT_EQ(saved(0), "Saved %1 rows to %2");
}

}  // namespace
