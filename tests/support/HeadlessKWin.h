/*
 * Starts a private kwin_wayland for a test, all within the constructor: it prepares the folders,
 * launches KWin directly or through setpriv, and waits until both its Wayland socket and its bus
 * name are there. Each failure on the way leaves its reason in problem_ and ends the setup, so a
 * test looks at problem() before it uses the rest. Clients then reach KWin through the environment
 * that clientEnvironment() builds from the socket's path and the bus address.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "TestBus.h"

#include <unistd.h>

// A real KWin (Plasma's compositor) on its virtual backend, with a session bus of its own.
// As root, KWin runs as the unprivileged "nobody": from a copy of its program, since the
// installed one carries file capabilities that an unprivileged start may be refused for. The
// bus lets both users in, so a test running as root talks to it.
class HeadlessKWin {
public:
    HeadlessKWin() {
        const QString kwin = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
        if (kwin.isEmpty()) {
            problem_ = QStringLiteral("kwin_wayland is not installed");
            return;
        }
        const QString root = folder_.path();
        // A temporary folder is its owner's alone at first. Others may now list and enter it,
        // which KWin needs as nobody to reach its program and runtime folder, but not write to it.
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadOther | QFileDevice::ExeOther);
        const QString runtime = root + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!bus_.isRunning()) {
            problem_ = QStringLiteral("the session bus did not start");
            return;
        }

        // Built from nothing, so the variables of a surrounding desktop session don't reach KWin.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), root);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        server_.setProcessEnvironment(environment);
        server_.setStandardOutputFile(QProcess::nullDevice());
        server_.setStandardErrorFile(QProcess::nullDevice());
        const QStringList arguments{QStringLiteral("--virtual"), QStringLiteral("--width"), QStringLiteral("1280"),
                                    QStringLiteral("--height"), QStringLiteral("800"), QStringLiteral("--socket"),
                                    QStringLiteral("wayland-kwin")};
        if (::geteuid() == 0) {
            const QString copy = root + QStringLiteral("/kwin_wayland");
            // Only the runtime folder changes hands, since KWin makes its socket there; the copy
            // and the folder above stay root's.
            if (!QFile::copy(kwin, copy) || ::chown(runtime.toLocal8Bit().constData(), nobody, nobody) != 0) {
                problem_ = QStringLiteral("KWin can't be set up for nobody");
                return;
            }
            // The copy belongs to root, so for nobody the permissions of others decide: without
            // these bits setpriv couldn't run it.
            QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOther | QFileDevice::ReadOther);
            // setpriv replaces itself with KWin, so server_ holds KWin's own process and stopping
            // it stops KWin. The groups are cleared because root's supplementary ones would
            // otherwise stay.
            server_.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(nobody),
                                                                 QStringLiteral("--regid=%1").arg(nobody),
                                                                 QStringLiteral("--clear-groups"), copy} +
                                                         arguments);
        } else {
            server_.start(kwin, arguments);
        }
        // Known before the socket exists, since --socket above fixes its name; the wait below
        // polls this very path.
        display_ = runtime + QStringLiteral("/wayland-kwin");
        QDBusConnection bus = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("kwin-watch"));
        // Wayland clients need the socket and D-Bus callers need the name. Waiting for both means
        // neither kind of caller comes too early, whichever appears first.
        const bool up = server_.waitForStarted() && QTest::qWaitFor(
                                                        [&] {
                                                            return QFile::exists(display_) &&
                                                                   bus.interface()->isServiceRegistered(
                                                                       QStringLiteral("org.kde.KWin"));
                                                        },
                                                        60'000);
        QDBusConnection::disconnectFromBus(QStringLiteral("kwin-watch"));
        if (!up) {
            problem_ = QStringLiteral("kwin_wayland did not start");
            return;
        }
    }
    // KWin stops before its bus and folder are destroyed with the members.
    ~HeadlessKWin() { stopProcess(server_); }

    // Empty when KWin runs.
    const QString& problem() const { return problem_; }
    QString busAddress() const { return bus_.address(); }
    // A folder KWin can read files from.
    QString sharedFolder() const { return folder_.path(); }

    QProcessEnvironment clientEnvironment() const {
        QProcessEnvironment environment = waylandClientEnvironment(display_, QStringLiteral("KDE"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress());
        return environment;
    }

private:
    // Serves as both the user and the group id, in chown and in setpriv's arguments.
    static constexpr uid_t nobody = 65534;
    // Comes before bus_, whose initialiser reads its path.
    QTemporaryDir folder_;
    TestBus bus_{folder_.path(), QStringLiteral("session")};
    QProcess server_;
    QString problem_;
    QString display_;
};
