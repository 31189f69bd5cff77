// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_notifier.h"

#include <QAtomicInteger>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QVariantMap>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "outage_notices.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// The application id: the desktop entry and the installed icon's name.
const QString kApplicationId = QStringLiteral("io.github.vantoview.Vantoview");
// A service that has not answered by then is not going to show the notice in time.
constexpr int kCallTimeoutMs = 5000;

QString NewConnectionName() {
  static QAtomicInteger<quint32> counter;
  return QStringLiteral("vantoview-notices-%1").arg(++counter);
}

// Between the notifier and the thread that connects for it: once the notifier is gone, the
// thread hands nothing back.
struct TConnectShare {
  std::mutex Lock;
  bool Alive = true;
};

}  // namespace

struct TDesktopNotifier::TImpl {
  TShown Shown;
  QString Address;  // empty: the session bus as the system finds it
  std::shared_ptr<TConnectShare> Share = std::make_shared<TConnectShare>();
  std::optional<QDBusConnection> Connection;
  bool Connecting = false;
  std::vector<TOutageNotice> Waiting;  // for the connection
  QObject Context;                     // pending calls and hand-backs; goes first

  ~TImpl();
  void Connect();
  void Connected(const QDBusConnection& connection);
  void Send(const TOutageNotice& notice);
};

TDesktopNotifier::TImpl::~TImpl() {
  {
    const std::lock_guard lock(Share->Lock);
    Share->Alive = false;
  }
  if (Connection) QDBusConnection::disconnectFromBus(Connection->name());
}

void TDesktopNotifier::TImpl::Connect() {
  Connecting = true;
  // Connecting waits for the bus's answer, which a stuck bus may never give: not on this thread.
  std::thread([share = Share, address = Address, context = &Context, impl = this] {
    const QString name = NewConnectionName();
    QDBusConnection connection =
        address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                          : QDBusConnection::connectToBus(address, name);
    const std::lock_guard lock(share->Lock);
    // Only a connection in use keeps its name registered.
    if (!share->Alive || !connection.isConnected()) QDBusConnection::disconnectFromBus(name);
    if (!share->Alive) return;
    // Posted while the notifier lives; a notifier that goes meanwhile takes the call with it.
    QMetaObject::invokeMethod(
        context, [impl, connection] { impl->Connected(connection); }, Qt::QueuedConnection);
  }).detach();
}

void TDesktopNotifier::TImpl::Connected(const QDBusConnection& connection) {
  Connecting = false;
  std::vector<TOutageNotice> waiting = std::move(Waiting);
  Waiting.clear();
  if (connection.isConnected()) {
    Connection = connection;
    for (const TOutageNotice& notice : waiting) Send(notice);
    return;
  }
  for (const TOutageNotice& notice : waiting) Shown(notice.Serial, std::nullopt);
}

void TDesktopNotifier::TImpl::Send(const TOutageNotice& notice) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), kApplicationId);
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));  // normal
  // The text is the summary, which the service never reads as markup; no body.
  call << QStringLiteral("Vantoview") << static_cast<uint>(notice.ReplacesId) << kApplicationId
       << notice.Text << QString() << QStringList() << hints << -1;
  auto* watcher =
      new QDBusPendingCallWatcher(Connection->asyncCall(call, kCallTimeoutMs), &Context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &Context,
                   [this, serial = notice.Serial](QDBusPendingCallWatcher* finished) {
                     finished->deleteLater();
                     const QDBusPendingReply<uint> reply = *finished;
                     std::optional<std::uint32_t> id;
                     if (!reply.isError()) id = reply.value();
                     Shown(serial, id);
                   });
}

TDesktopNotifier::TDesktopNotifier(TShown shown) : FImpl(std::make_unique<TImpl>()) {
  FImpl->Shown = std::move(shown);
  FImpl->Address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
}

TDesktopNotifier::~TDesktopNotifier() = default;

void TDesktopNotifier::Notify(const TOutageNotice& notice) {
  TImpl& d = *FImpl;
  if (d.Connection && !d.Connection->isConnected()) {  // the bus went away: find it again
    QDBusConnection::disconnectFromBus(d.Connection->name());
    d.Connection.reset();
  }
  if (d.Connection) {
    d.Send(notice);
    return;
  }
  d.Waiting.push_back(notice);
  if (!d.Connecting) d.Connect();
}
