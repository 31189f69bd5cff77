// SPDX-License-Identifier: GPL-3.0-or-later
#include "wait_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  const QDeadlineTimer deadline(timeoutMs);
  if (QCoreApplication::instance() == nullptr) {
    // No event loop to run: only another thread or process can make it hold.
    while (!deadline.hasExpired()) {
      QThread::msleep(2);
      if (done()) return true;
    }
    return false;
  }
  // The events run all the time, not between sleeps: a thread that hands work to this one
  // (the link's callbacks) is never kept waiting by the test itself.
  bool held = false;
  QEventLoop loop;
  QTimer check;
  check.setInterval(5);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    held = done();
    if (held || deadline.hasExpired()) loop.quit();
  });
  check.start();
  loop.exec();
  return held;
}
