// Programs Corvane starts belong to the desktop, not to Corvane.
#include "LinuxDesktopFixture.h"
#include "QtPrinters.h"
#include "TestLog.h"
#include "RefusingChooser.h"
#include "TaskRunner.h"
#include "app/Application.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/SettingsWindow.h"
#include "app/browsers/BrowserRegistry.h"
#include "app/browsers/ChromeBrowser.h"
#include "app/browsers/FirefoxBrowser.h"
#include "app/prompt/PromptModel.h"
#include "handoff/HandoffClient.h"
#include "kit/InMemoryStorage.h"
#include "kit/Store.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/ProcStat.h"
#include "platform/ipc/LinkServer.h"

#include <QCoreApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <future>
#include <unistd.h>

using namespace corvane;
using namespace corvane::linux_desktop;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// A started browser is the desktop's, not ours: a session of its own, default signal handling
// (Corvane ignores SIGPIPE), and once it ends it is reaped, not left a zombie of the instance.
TEST_F(LinuxDesktopTest, StartedProgramsRunOnTheirOwnAndAreReaped) {
    writeFile(
        u"bin/session-recorder"_s,
        "#!/bin/sh\nset -- $(cut -d')' -f2- /proc/$$/stat)\n"
        "printf '%s\\0%s\\0%s\\0' \"$4\" \"$$\" \"$(grep '^SigIgn' /proc/$$/status | cut -f2)\" "
        "> \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n",
        true);
    writeFile(u"data/applications/sessions.desktop"_s,
              (u"[Desktop Entry]\nType=Application\nName=Sessions\nExec="_s +
               path(u"bin/session-recorder"_s) + u" %U\n"_s).toUtf8());
    const auto zombies = [] {
        int count = 0;
        for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
            QFile stat(u"/proc/"_s + pid + u"/stat"_s);
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
            if (fields.value(0) == "Z" && fields.value(1).toLongLong() == ::getpid())
                ++count;
        }
        return count;
    };
    const auto previousPipe = std::signal(SIGPIPE, SIG_IGN);
    LinuxWorkspace workspace;
    const QString recorded = path(u"bin/session-recorder.args"_s);
    QStringList started;
    for (int round = 0; round < 3; ++round) {
        QFile::remove(recorded);
        ASSERT_TRUE(QCoro::waitFor(workspace.openURLs({u"https://a.example/"_s},
                                                      path(u"data/applications/sessions.desktop"_s), {})));
        const QStringList got = recordedArguments(recorded);
        ASSERT_EQ(got.size(), 3);
        started.append(got[1]);
        // The program leads its own session: its session id is its own pid. (Ours may read as 0
        // when our session's leader lives outside this pid namespace, as in a container.)
        EXPECT_EQ(got[0], got[1]);
        EXPECT_EQ(got[2].toULongLong(nullptr, 16) & (1ULL << (SIGPIPE - 1)), 0U)
            << "SIGPIPE ignored in the program: " << got[2].toStdString();
    }
    std::signal(SIGPIPE, previousPipe);
    // The recorder may still be on its way out once its file is there: wait until each one has
    // gone from /proc, which a zombie never does until it is reaped.
    const auto anyLeft = [&started] {
        return std::ranges::any_of(started, [](const QString& pid) { return QFile::exists(u"/proc/"_s + pid); });
    };
    LinuxClock clock;
    for (int i = 0; i < 250 && anyLeft(); ++i)
        QCoro::waitFor(clock.sleep(20ms));
    EXPECT_FALSE(anyLeft()) << "started programs not reaped: " << started.join(u' ').toStdString();
    EXPECT_EQ(zombies(), 0);
}
