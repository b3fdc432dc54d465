/*
 * Runs one private gnome-shell process for a test in two steps. The constructor lays out the
 * folders and checks the buses, then start() launches the Shell, waits for its name on the session
 * bus and closes its overview. The gap between them is where extensionsFolder() gets filled. A
 * failure is kept in problem_, and once that is set start() refuses to launch. Buses, Shell and
 * clients meet through paths under one temporary folder.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "TestBus.h"

// A real GNOME Shell, headless on a virtual monitor, with a session and a system bus of its
// own and a home whose extensions folder the test fills before the Shell starts (a Shell finds
// new extensions only as it starts).
class HeadlessGnomeShell {
public:
    HeadlessGnomeShell() {
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-shell")).isEmpty())
            problem_ = QStringLiteral("gnome-shell is not installed");
        else if (!folder_.isValid() || !session_.isRunning() || !system_.isRunning())
            problem_ = QStringLiteral("the buses did not start");
        QDir().mkpath(runtime());
        // XDG_RUNTIME_DIR has to belong to its user alone, whatever the umask gave the new folder.
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Lies under /data, which start() passes as XDG_DATA_HOME, so the Shell looks for the
        // user's extensions here.
        QDir().mkpath(extensionsFolder());
    }
    // Stopped in the destructor's body, so the Shell is gone before the members it uses, its buses
    // and its folder, are destroyed.
    ~HeadlessGnomeShell() { stopProcess(shell_); }

    // Empty when the Shell can be (or was) started.
    const QString& problem() const { return problem_; }
    QString extensionsFolder() const { return folder_.path() + QStringLiteral("/data/gnome-shell/extensions"); }
    QString busAddress() const { return session_.address(); }

    bool start() {
        if (!problem_.isEmpty())
            return false;
        // Starts empty rather than from the system's environment: the DISPLAY or WAYLAND_DISPLAY
        // of a desktop the test runs on doesn't reach the Shell.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), folder_.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folder_.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session_.address());
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), system_.address());
        // Settings kept in memory: the test's Shell reads and writes no dconf database.
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        shell_.setProcessEnvironment(environment);
        shell_.setStandardOutputFile(QProcess::nullDevice());
        shell_.setStandardErrorFile(QProcess::nullDevice());
        // The last argument names the socket in runtime(); clientEnvironment() builds its path
        // from the same name, so the two change together.
        shell_.start(QStringLiteral("gnome-shell"),
                     {QStringLiteral("--headless"), QStringLiteral("--wayland"), QStringLiteral("--no-x11"),
                      QStringLiteral("--virtual-monitor"), QStringLiteral("1280x800"),
                      QStringLiteral("--wayland-display"), QStringLiteral("wayland-gnome")});
        QDBusConnection bus = QDBusConnection::connectToBus(session_.address(), QStringLiteral("shell-watch"));
        // A started process isn't yet a usable Shell, so the name on the bus is awaited too.
        // qWaitFor runs the event loop between checks, which lets QProcess notice an exit; a Shell
        // that has exited doesn't count as up.
        const bool up = shell_.waitForStarted() && QTest::qWaitFor(
                                                       [&] {
                                                           return shell_.state() == QProcess::Running &&
                                                                  bus.interface()->isServiceRegistered(
                                                                      QStringLiteral("org.gnome.Shell"));
                                                       },
                                                       60'000);
        if (up)
            closeOverview();
        // Connections are kept by name: without this, connecting under the same name again would
        // return the old one.
        QDBusConnection::disconnectFromBus(QStringLiteral("shell-watch"));
        if (!up)
            problem_ = QStringLiteral("gnome-shell did not start here");
        return up;
    }

    // The Shell opens its overview as it finishes starting, and no window has the focus there:
    // it is closed, as a user would, until it stays closed.
    void closeOverview() {
        QDBusConnection bus = QDBusConnection::connectToBus(session_.address(), QStringLiteral("shell-overview"));
        // With a value this sets OverviewActive, with nullopt it reads it. The result matters only
        // for a read, since a Set's reply carries no value.
        const auto overview = [&](std::optional<bool> set) {
            QDBusMessage message = QDBusMessage::createMethodCall(
                QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                QStringLiteral("org.freedesktop.DBus.Properties"), set ? QStringLiteral("Set") : QStringLiteral("Get"));
            message << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive");
            if (set)
                message << QVariant::fromValue(QDBusVariant(*set));
            const QDBusMessage reply = bus.call(message, QDBus::Block, 5000);
            return reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
        };
        // Counts closed readings in a row, half a second apart. Closed, open, closed, closed,
        // closed gives 1, 0, 1, 2, 3 and ends after five rounds; the limit of 60 rounds means
        // about 30 seconds of waiting.
        int closedFor = 0;
        for (int i = 0; i < 60 && closedFor < 3; ++i) {
            overview(false);
            QTest::qWait(500);
            closedFor = overview(std::nullopt) ? 0 : closedFor + 1;
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("shell-overview"));
    }

    QProcessEnvironment clientEnvironment() const {
        QProcessEnvironment environment =
            waylandClientEnvironment(runtime() + QStringLiteral("/wayland-gnome"), QStringLiteral("GNOME"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session_.address());
        return environment;
    }

private:
    QString runtime() const { return folder_.path() + QStringLiteral("/run"); }

    // Declared before the buses, whose initialisers read its path, and so removed after them.
    QTemporaryDir folder_;
    TestBus session_{folder_.path(), QStringLiteral("session")};
    TestBus system_{folder_.path(), QStringLiteral("system")};
    QProcess shell_;
    QString problem_;
};
