#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTest>

// What a client of a headless compositor has in its environment: no X display, the
// compositor's socket by its whole path, and the desktop's name.
inline QProcessEnvironment waylandClientEnvironment(const QString& display, const QString& desktop) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), display);
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return environment;
}

// Ends a helper process: asked first, then killed.
inline void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

// A D-Bus daemon of a test's own (a session or a system bus) that lets every user in, so that
// a compositor running as another user and the test talk on it.
class TestBus {
public:
    TestBus(const QString& folder, const QString& type) : socket_(folder + u'/' + type + QStringLiteral("-bus")) {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        QFile shared(QStringLiteral(CORVANE_TEST_SUPPORT "/test-bus.conf"));
        QFile config(folder + u'/' + type + QStringLiteral("-bus.conf"));
        if (daemon.isEmpty() || !shared.open(QIODevice::ReadOnly) || !config.open(QIODevice::WriteOnly))
            return;
        config.write(QString::fromUtf8(shared.readAll())
                         .replace(QStringLiteral("@TYPE@"), type)
                         .replace(QStringLiteral("@SOCKET@"), socket_)
                         .toUtf8());
        config.close();
        daemon_.setStandardOutputFile(QProcess::nullDevice());
        daemon_.setStandardErrorFile(QProcess::nullDevice());
        daemon_.start(daemon, {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config.fileName()});
        if (!daemon_.waitForStarted() || !QTest::qWaitFor([&] { return QFile::exists(socket_); }, 5000))
            return;
        QFile::setPermissions(socket_, QFile::permissions(socket_) | QFileDevice::WriteOther | QFileDevice::ReadOther);
        running_ = true;
    }
    ~TestBus() { stopProcess(daemon_); }

    bool isRunning() const { return running_; }
    QString address() const { return QStringLiteral("unix:path=") + socket_; }

private:
    QString socket_;
    QProcess daemon_;
    bool running_ = false;
};
