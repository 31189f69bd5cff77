// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One window per settings file: a second launch with the same file hands its command line to
// the running one, which comes to the front, and ends. Another settings file (another server)
// gets a window of its own.
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit TSingleInstance(const QString& settingsFile, QObject* parent = nullptr);
  ~TSingleInstance() override;

  // The name of the local socket for a settings file: the same for the same file, whoever
  // spells its path, and per user.
  static QString ServerName(const QString& settingsFile);

  // True when an instance for these settings runs and took the arguments.
  bool HandOver(const QStringList& arguments);
  // Listens for later launches; a socket left by a crashed instance is cleared first.
  bool Listen();

 signals:
  void activated(const QStringList& arguments);

 private:
  void TakeConnection();
  QString FName;
  std::unique_ptr<QLocalServer> FServer;
};
