// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Real MO catalogs for tests, compiled with msgfmt into temporary directories, and the process
// state that the translation layer reads (LANG), restored after each test.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using TCatalogEntries = std::vector<std::pair<const char*, const char*>>;  // English, translation

inline QByteArray PoQuoted(const char* text) {
  QByteArray out = "\"";
  for (const char* p = text; *p != 0; ++p) {
    if (*p == '"' || *p == '\\') out += '\\';
    out += *p;
  }
  return out + '"';
}

// Compiles the entries into a catalog at path, making its directories.
inline void WriteCatalog(const QString& path, const TCatalogEntries& entries) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  const QString po = path + QStringLiteral(".po");
  {
    QFile file(po);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n");
    for (const auto& [english, translated] : entries)
      file.write("msgid " + PoQuoted(english) + "\nmsgstr " + PoQuoted(translated) + "\n\n");
  }
  QProcess msgfmt;
  msgfmt.start(QStringLiteral("msgfmt"), {QStringLiteral("-o"), path, po});
  ASSERT_TRUE(msgfmt.waitForFinished(30000)) << "msgfmt did not run";
  ASSERT_EQ(msgfmt.exitCode(), 0) << msgfmt.readAllStandardError().toStdString();
  QFile::remove(po);
}

// Sets an environment variable for the life of the object.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~TScopedEnv() {
    if (FOld)
      ::setenv(FName.c_str(), FOld->c_str(), 1);
    else
      ::unsetenv(FName.c_str());
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  std::string FName;
  std::optional<std::string> FOld;
};

inline std::string Std(const QString& text) { return text.toStdString(); }
