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
#include <vector>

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

// Starts of one browser go one after the other: the next waits until the one before has become
// the running instance (its lock names it) or has handed its link over and ended. Chromium's
// starters that overlap lose links and open the profile in two instances at once.
TEST_F(LinuxDesktopTest, StartsOfOneApplicationWaitUntilTheOneBeforeHasTheInstance) {
    const QString log = path(u"starts.log"_s);
    const QString lock = path(u"browser-data/SingletonLock"_s);
    ASSERT_TRUE(QDir().mkpath(path(u"browser-data"_s)));
    // The first start becomes the instance a moment later and stays; later ones hand over.
    writeFile(u"bin/browser"_s,
              ("#!/bin/sh\necho \"start $1\" >> '" + log.toUtf8() + "'\n"
               "if [ -L '" + lock.toUtf8() + "' ]; then echo \"handed $1\" >> '" + log.toUtf8() + "'; exit 0; fi\n"
               "sleep 0.3\nln -s \"host-$$\" '" + lock.toUtf8() + "'\necho \"instance $1\" >> '" + log.toUtf8() + "'\n"
               "exec sleep 30\n"),
              true);
    writeFile(u"data/applications/browser.desktop"_s,
              (u"[Desktop Entry]\nType=Application\nName=Browser\nExec="_s + path(u"bin/browser"_s) +
               u" %U\n"_s).toUtf8());
    LinuxWorkspace workspace;
    const QString location = path(u"data/applications/browser.desktop"_s);
    std::vector<QCoro::Task<std::expected<void, PlatformError>>> opens;
    for (const char* link : {"a", "b", "c"}) {
        OpenConfiguration configuration;
        configuration.arguments = {QString::fromLatin1(link)};
        configuration.instanceLock = lock;
        opens.push_back(workspace.openApplication(location, configuration));
    }
    for (auto& open : opens)
        EXPECT_TRUE(QCoro::waitFor(std::move(open)));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), u"start a\ninstance a\nstart b\nhanded b\nstart c\nhanded c\n"_s);
    // The instance the first start became.
    char target[64] = {};
    ASSERT_GT(::readlink(QFile::encodeName(lock).constData(), target, sizeof target - 1), 0);
    ::kill(QByteArray(target).split('-').last().toInt(), SIGKILL);
}

// How a starter ended is looked at: one that ends badly (Chromium's 21 for a profile it found
// in use, a kill) is started once more, and then fails with how it ended.
TEST_F(LinuxDesktopTest, AStarterThatEndsBadlyIsTriedOnceMoreThenReported) {
    struct Case {
        const char* name;
        const char* behaviour; // $n is the how-manieth start this is
        bool opens;
        int starts;
        const char* ending;
    };
    const Case cases[] = {
        {"hands over", "exit 0", true, 1, ""},
        {"profile in use once", "[ $n -ge 2 ] && exit 0; exit 21", true, 2, ""},
        {"profile in use", "exit 21", false, 2, "(exit status 21)"},
        {"killed", "kill -9 $$", false, 2, "(stopped by signal 9)"},
    };
    LinuxWorkspace workspace;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString count = path(u"starts"_s);
        QFile::remove(count);
        writeFile(u"bin/starter"_s,
                  "#!/bin/sh\nn=$(($(cat '" + count.toUtf8() + "' 2>/dev/null || echo 0) + 1))\n"
                  "echo $n > '" + count.toUtf8() + "'\n" + c.behaviour + "\n",
                  true);
        writeFile(u"data/applications/starter.desktop"_s,
                  (u"[Desktop Entry]\nType=Application\nName=Starter\nExec="_s + path(u"bin/starter"_s) +
                   u" %U\n"_s).toUtf8());
        OpenConfiguration configuration;
        configuration.arguments = {u"https://a.example/"_s};
        const auto opened = QCoro::waitFor(
            workspace.openApplication(path(u"data/applications/starter.desktop"_s), configuration));
        EXPECT_EQ(opened.has_value(), c.opens);
        if (!opened) {
            EXPECT_EQ(opened.error().message(),
                      u"“Starter” ended without opening the link "_s + QString::fromUtf8(c.ending) + u"."_s);
        }
        QFile file(count);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().trimmed().toInt(), c.starts);
    }
}
