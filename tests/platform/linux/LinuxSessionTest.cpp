// The session: running applications from /proc, the display (or none), keys, the clock.
#include "LinuxDesktopFixture.h"
#include "QtPrinters.h"
#include "TestLog.h"
#include "RefusingChooser.h"
#include "TaskRunner.h"
#include "app/Application.h"
#include "app/routing/SourceApplication.h"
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

#include <csignal>
#include <future>
#include <unistd.h>

using namespace corvane;
using namespace corvane::linux_desktop;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

TEST_F(LinuxDesktopTest, RunningApplicationsComeFromProcAndDesktopEntries) {
    writeFile(u"data/applications/platform-tests.desktop"_s,
              (u"[Desktop Entry]\nType=Application\nName=Platform Tests\nExec="_s +
               QCoreApplication::applicationFilePath() + u"\n"_s).toUtf8());
    TitlelessSession session;
    LinuxRunningApplications running(session);
    const auto self = running.withPid(getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->applicationID, u"platform-tests.desktop"_s);
    EXPECT_EQ(self->localizedName, u"Platform Tests"_s);
    EXPECT_TRUE(self->isFinishedLaunching);
    const auto all = running.withApplicationID(u"platform-tests.desktop"_s);
    // This process among them, and only processes of a program of this name (other test runs,
    // of this build or another, may be going on): the shell that started it is not the app.
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const RunningApplication& a) { return a.pid == getpid(); }));
    for (const RunningApplication& app : all) {
        const QString program = QFileInfo(u"/proc/%1/exe"_s.arg(app.pid)).symLinkTarget();
        // Another test of this program, run beside this one, may have ended since.
        if (program.isEmpty() && !QFileInfo::exists(u"/proc/%1"_s.arg(app.pid)))
            continue;
        EXPECT_EQ(QFileInfo(program).fileName(), QFileInfo(QCoreApplication::applicationFilePath()).fileName())
            << app.pid;
    }
    EXPECT_EQ(running.withPid(0x7ffffff0), std::nullopt);
}

// Corvane's own process, which no entry names (corvane-app lives in libexec), is Corvane: the
// links it opens itself come from it, not from whatever started it.
TEST_F(LinuxDesktopTest, CorvanesOwnProcessIsCorvane) {
    TitlelessSession session;
    LinuxRunningApplications running(session);
    const auto self = running.withPid(getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->applicationID, u"corvane.desktop"_s);
    EXPECT_EQ(self->localizedName, u"Corvane"_s);
    // Its parent (the test runner's shell or ctest) names no app of its own.
    const auto parent = running.withPid(getppid());
    ASSERT_TRUE(parent);
    EXPECT_NE(parent->applicationID, u"corvane.desktop"_s);

    // A link that Corvane's own process sent (the chain from the link's sender up) is credited
    // to Corvane, even where a parent further up is an app.
    writeFile(u"data/applications/runner.desktop"_s,
              "[Desktop Entry]\nType=Application\nName=Runner\nExec=" +
                  QFileInfo(u"/proc/%1/exe"_s.arg(getppid())).symLinkTarget().toUtf8() + "\n");
    LinuxRunningApplications fresh(session);
    EXPECT_EQ(fresh.withPid(getppid())->applicationID, u"runner.desktop"_s);
    EXPECT_EQ(sourceApplication({getpid(), getppid()}, fresh)->pid, getpid());
}

// The index of desktop entries is read once, then again only after their folders change, on
// the event loop's time: a link never waits for hundreds of files to be read.
TEST_F(LinuxDesktopTest, DesktopEntriesAreReadAgainOnlyWhenTheirFoldersChange) {
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Platform Tests\nExec=" +
                             QCoreApplication::applicationFilePath().toUtf8() + "\n";
    writeFile(u"data/applications/platform-tests.desktop"_s, entry);
    TitlelessSession session;
    LinuxRunningApplications running(session);
    ASSERT_EQ(running.withPid(getpid())->applicationID, u"platform-tests.desktop"_s);
    // Renamed on disk: the links until the index is read again are named from memory.
    ASSERT_TRUE(QFile::rename(path(u"data/applications/platform-tests.desktop"_s),
                              path(u"data/applications/renamed-tests.desktop"_s)));
    EXPECT_EQ(running.withPid(getpid())->applicationID, u"platform-tests.desktop"_s);
    // The folder's change is seen, and the entries read again a moment later.
    LinuxClock clock;
    for (int i = 0; i < 250 && running.withPid(getpid())->applicationID != u"renamed-tests.desktop"_s; ++i)
        QCoro::waitFor(clock.sleep(20ms));
    EXPECT_EQ(running.withPid(getpid())->applicationID, u"renamed-tests.desktop"_s);
}

// A start for a link reads the index on a thread meanwhile: the first look takes what was read
// there, and the folders are watched from when it was handed over.
TEST_F(LinuxDesktopTest, AnIndexReadAheadIsTakenAndItsFoldersWatched) {
    writeFile(u"data/applications/ahead-tests.desktop"_s,
              "[Desktop Entry]\nType=Application\nName=Platform Tests\nExec=" +
                  QCoreApplication::applicationFilePath().toUtf8() + "\n");
    auto ahead = std::async(std::launch::async, &LinuxRunningApplications::readIndex);
    ahead.wait();
    TitlelessSession session;
    LinuxRunningApplications running(session);
    running.takeIndexReadAhead(std::move(ahead));
    ASSERT_TRUE(QFile::rename(path(u"data/applications/ahead-tests.desktop"_s),
                              path(u"data/applications/later-tests.desktop"_s)));
    // Named from what was read ahead, not read again at the first look.
    EXPECT_EQ(running.withPid(getpid())->applicationID, u"ahead-tests.desktop"_s);
    LinuxClock clock;
    for (int i = 0; i < 250 && running.withPid(getpid())->applicationID != u"later-tests.desktop"_s; ++i)
        QCoro::waitFor(clock.sleep(20ms));
    EXPECT_EQ(running.withPid(getpid())->applicationID, u"later-tests.desktop"_s);
}

TEST_F(LinuxDesktopTest, WithoutADisplayNoTitleIsRead) {
    LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    Platform& p = desktop.platform();
    EXPECT_FALSE(p.windows.canReadTitles());
    EXPECT_FALSE(p.windows.canReadTitlesAskingUser());
    EXPECT_EQ(p.windows.frontWindow(getpid()), std::nullopt);
    EXPECT_EQ(p.windowPresence, nullptr) << "windows show in the task bar by themselves";
    EXPECT_EQ(p.fileSystem.readAll(path(u"missing"_s)).error().reason, FileReadError::Reason::notFound);
}

// Keys by their place: X key codes (evdev + 8) of the US layout's digits and letters.
TEST_F(LinuxDesktopTest, KeyPositionsFromXKeyCodes) {
    LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    KeyboardLayout& keys = desktop.platform().keyboardLayout;
    const struct {
        quint32 code;
        std::optional<KeyPosition> position;
    } cases[] = {
        {38, KeyPosition::a}, {57, KeyPosition::n}, {46, KeyPosition::l}, {54, KeyPosition::c},
        {10, KeyPosition::digit1}, {18, KeyPosition::digit9}, {19, KeyPosition::digit0},
        {24, KeyPosition::q}, {52, KeyPosition::z}, {0, std::nullopt}, {36, std::nullopt},
        {9, std::nullopt}, {500, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keys.keyPosition(c.code), c.position) << c.code;
}

// A Wayland session without X access (or no display at all): no window titles, yet links are
// routed, the prompt opens and answers keys, and nothing waits on the display.
TEST_F(LinuxDesktopTest, WithoutXAccessRoutingAndThePromptStillWork) {
    EXPECT_FALSE(DisplaySession::open()->windows().canReadTitles()) << "DISPLAY is unset here";
    writeFile(u"config/google-chrome/Local State"_s,
              R"({"profile":{"info_cache":{"Default":{"name":"Personal"},"Profile 3":{"name":"Work"}}}})");
    const QString recorded = installRecorder(u"google-chrome.desktop"_s, u"%U"_s);
    LinuxPlatform desktop(QCoreApplication::applicationFilePath(), false, std::make_unique<TitlelessSession>());
    EXPECT_EQ(desktop.platform().windows.frontWindow(getpid()), std::nullopt);
    EXPECT_FALSE(desktop.platform().runningApplications.activate(getpid()));

    // A fresh account: no settings at all, so every installed browser is on.
    InMemoryStorage storage;
    Application application(desktop.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
    application.openLinks({u"https://example.com/w"_s}, {getpid()});
    ASSERT_TRUE(turnEventLoopUntil([&] { return application.prompt().isOpen(); }));
    ASSERT_TRUE(application.prompt().model());
    EXPECT_EQ(application.prompt().model()->profiles().size(), 2);
    EXPECT_EQ(application.prompt().model()->sourceWindowTitle(), std::nullopt);

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_TRUE(application.prompt().handleKey(&enter));
    EXPECT_EQ(recordedArguments(recorded), (QStringList{u"--profile-directory=Default"_s, u"https://example.com/w"_s}));
}

TEST(LinuxClock, KeepsCountingAndSleepsForReal) {
    LinuxClock clock;
    const auto before = clock.now();
    QCoro::waitFor(clock.sleep(30ms));
    EXPECT_GE(clock.now() - before, 25ms);
}
