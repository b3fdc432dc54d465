#pragma once

// The instance's end of the hand-off in a test: a LinkServer with what it was handed, a
// runtime folder for it, and the `corvane` program run against it.
#include "IpcTestSupport.h"
#include "TestLog.h"
#include "platform/ipc/LinkServer.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace corvane::testing_ipc {

inline QStringList textsOf(const QList<IncomingLink>& links) {
    QStringList texts;
    for (const IncomingLink& link : links)
        texts.append(link.text);
    return texts;
}

// A folder as the session makes XDG_RUNTIME_DIR: the user's alone.
inline bool makeRuntimeFolder(const QString& path) {
    return QDir().mkdir(path) && ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

// Where Corvane's socket is in a runtime folder.
inline QString socketIn(const QString& runtime) {
    return runtime + QStringLiteral("/corvane-links");
}

// A test's own temporary folder, as a base that comes before those that are given paths in it.
struct TestFolder {
    QTemporaryDir dir;
};

// A LinkServer at `path` and what it was handed, kept from the moment it listens.
class ServedLinks {
public:
    explicit ServedLinks(const QString& at) : path(at), server(at, testLog()) {}

    LinkServer::Listen listen() {
        QObject::connect(&server, &LinkServer::linkReceived,
                         [this](const IncomingLink& link) { received.append(link); });
        QObject::connect(&server, &LinkServer::reopenRequested,
                         [this](const QString& token) { reopenTokens.append(token); });
        return server.listen();
    }
    QStringList receivedTexts() const { return textsOf(received); }
    // Hands a link over and serves until it has come, then sets it aside: what a sender that
    // has ended had sent came before it.
    void receiveMarker() {
        ASSERT_EQ(handOffServing(path, {{"https://marker.example/"}, "", {}}).outcome,
                  handoff::HandoffOutcome::Delivered);
        ASSERT_FALSE(received.isEmpty());
        EXPECT_EQ(received.takeLast().text, QStringLiteral("https://marker.example/"));
    }

    const QString path;
    LinkServer server;
    QList<IncomingLink> received;
    QStringList reopenTokens;
};

// The `corvane` program, looking for the instance in `runtime`, without a token of the test's.
class ClientProgram : public QProcess {
public:
    explicit ClientProgram(const QString& runtime) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        setProcessEnvironment(environment);
    }

    void setEnvironment(const QString& name, const QString& value) {
        QProcessEnvironment environment = processEnvironment();
        environment.insert(name, value);
        setProcessEnvironment(environment);
    }
    // Not an overload of start(), which takes a braced link for the program's name.
    void run(const QStringList& arguments) {
        QProcess::start(QStringLiteral(CORVANE_CLIENT_PROGRAM), arguments);
        ASSERT_TRUE(waitForStarted());
    }
    // Serves this thread's event loop (where the server lives) until the program exits; its
    // exit status.
    int finish() {
        serveUntil([&] { return state() == QProcess::NotRunning || waitForFinished(1); }, 20s);
        EXPECT_EQ(exitStatus(), QProcess::NormalExit);
        return exitCode();
    }
};

} // namespace corvane::testing_ipc
