/*
 * Starts a private sway for a test from a configuration written on the spot, all within the
 * constructor. Sway picks its socket names itself, so the constructor watches the runtime folder
 * until the IPC and Wayland sockets appear and keeps their absolute paths. Those paths are what
 * ipcSocket() and clientEnvironment() hand out; they stay empty when setup ends early with a
 * reason in problem_.
 */
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "TestBus.h"

// A real Sway on wlroots' headless backend, drawn in memory, with a runtime folder of its own.
// Sway refuses to run as root: there it runs as the unprivileged "nobody" (through setpriv),
// and root's clients reach its sockets all the same, by their whole paths.
class HeadlessSway {
public:
    HeadlessSway() {
        const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
        if (sway.isEmpty() || !folder_.isValid()) {
            problem_ = QStringLiteral("sway is not installed");
            return;
        }
        const QString runtime = folder_.path() + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString config = folder_.path() + QStringLiteral("/config");
        // Fixes what tests can measure: an output of 1280x800, and windows without a border or
        // title bar taking up part of it.
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write("output HEADLESS-1 resolution 1280x800\n"
                       "default_border none\n");
        // Closing writes out what is still buffered, so sway reads the whole configuration.
        file.close();
        QFile::setPermissions(folder_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther);
        // Sway running as nobody reads this file as one of the others; an owner-only file would
        // shut it out.
        QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::ReadOther);

        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), folder_.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // With these three wlroots opens no real screen, accepts having no input devices and draws
        // in software, so neither a seat nor a GPU is needed.
        environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        server_.setProcessEnvironment(environment);
        // Sway's errors go to the test's own error output, where they help explain a failed start.
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.setStandardOutputFile(QProcess::nullDevice());
        if (::geteuid() == 0) {
            if (::chown(runtime.toLocal8Bit().constData(), nobody, nobody) != 0) {
                problem_ = QStringLiteral("the runtime folder can't be given to nobody");
                return;
            }
            // setpriv turns into sway rather than starting it as a child, so server_ still
            // controls sway itself.
            server_.start(QStringLiteral("setpriv"),
                          {QStringLiteral("--reuid=%1").arg(nobody), QStringLiteral("--regid=%1").arg(nobody),
                           QStringLiteral("--clear-groups"), sway, QStringLiteral("-c"), config});
        } else {
            server_.start(sway, {QStringLiteral("-c"), config});
        }
        if (!server_.waitForStarted()) {
            problem_ = QStringLiteral("sway did not start");
            return;
        }
        QDir folder(runtime);
        const bool up = QTest::qWaitFor(
            [&] {
                // Sockets are listed only with QDir::System, as they are not regular files. The ?
                // stands for one character: wayland-1 matches, its lock file wayland-1.lock
                // doesn't.
                return !folder.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System).isEmpty() &&
                       !folder.entryList({QStringLiteral("wayland-?")}, QDir::System).isEmpty();
            },
            15'000);
        if (!up) {
            problem_ = QStringLiteral("sway made no sockets");
            return;
        }
        // first() needs a list that isn't empty, which the wait above has made sure of. The folder
        // is new, so the sockets are this sway's.
        ipcSocket_ = folder.absoluteFilePath(folder.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System).first());
        display_ = folder.absoluteFilePath(folder.entryList({QStringLiteral("wayland-?")}, QDir::System).first());
    }
    ~HeadlessSway() { stopProcess(server_); }

    // Empty when sway runs.
    const QString& problem() const { return problem_; }
    const QString& ipcSocket() const { return ipcSocket_; }

    // What a client of this session has in its environment.
    QProcessEnvironment clientEnvironment() const {
        QProcessEnvironment environment = waylandClientEnvironment(display_, QStringLiteral("sway"));
        // Where swaymsg and other IPC clients look for the socket.
        environment.insert(QStringLiteral("SWAYSOCK"), ipcSocket_);
        return environment;
    }

private:
    static constexpr uid_t nobody = 65534;
    QTemporaryDir folder_;
    QProcess server_;
    QString problem_;
    QString ipcSocket_;
    QString display_;
};
