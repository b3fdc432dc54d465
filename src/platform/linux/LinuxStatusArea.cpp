#include "platform/linux/LinuxStatusArea.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace corvane::linux_desktop {

namespace {

const QString watcherService = u"org.kde.StatusNotifierWatcher"_s;
const QString watcherPath = u"/StatusNotifierWatcher"_s;

} // namespace

LinuxStatusArea::LinuxStatusArea(std::function<bool()> xembedTray, QObject* parent)
    : StatusArea(parent), xembedTray_(std::move(xembedTray)) {
    xembedLook_.setInterval(2s);
    connect(&xembedLook_, &QTimer::timeout, this, [this] { update(); });
    // The session bus is being connected on a thread while the start goes on: it is asked once
    // the event loop runs, not waited for here.
    QMetaObject::invokeMethod(this, &LinuxStatusArea::followWatcher, Qt::QueuedConnection);
    update();
}

void LinuxStatusArea::followWatcher() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The watcher comes and goes with the panel; a host registers with it once drawn.
    auto* watcher = new QDBusServiceWatcher(watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &LinuxStatusArea::askWatcher);
    bus.connect(watcherService, watcherPath, watcherService, u"StatusNotifierHostRegistered"_s, this,
                SLOT(askWatcher()));
    bus.connect(watcherService, watcherPath, watcherService, u"StatusNotifierHostUnregistered"_s, this,
                SLOT(askWatcher()));
    askWatcher();
}

void LinuxStatusArea::askWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                       u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    call << watcherService << u"IsStatusNotifierHostRegistered"_s;
    auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        const QDBusPendingReply<QDBusVariant> reply = *answered;
        answered->deleteLater();
        hostRegistered_ = !reply.isError() && reply.value().variant().toBool();
        update();
    });
}

void LinuxStatusArea::update() {
    setAvailable(hostRegistered_ || (xembedTray_ && xembedTray_()));
    if (isAvailable() || !xembedTray_)
        xembedLook_.stop();
    else if (!xembedLook_.isActive())
        xembedLook_.start();
}

} // namespace corvane::linux_desktop
