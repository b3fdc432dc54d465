// The browsers on a real Linux desktop: every packaging, the profiles of the installation that is started, the arguments and token they get, the Profiles tab.
#include "LinuxDesktopFixture.h"
#include "Screenshot.h"
#include "QtPrinters.h"
#include "TestLog.h"
#include "RefusingChooser.h"
#include "TaskRunner.h"
#include "app/Application.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/SettingsWindow.h"
#include "app/statusmenu/StatusMenu.h"
#include "app/browsers/BrowserRegistry.h"
#include "app/browsers/ChromeBrowser.h"
#include "app/browsers/FirefoxBrowser.h"
#include "app/prompt/PromptModel.h"
#include "app/prompt/Prompter.h"
#include "app/routing/Alerts.h"
#include "app/routing/AppDelegate.h"
#include "app/routing/ProfileRefresher.h"
#include "handoff/HandoffClient.h"
#include "kit/InMemoryStorage.h"
#include "kit/Store.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/ProcStat.h"
#include "platform/ipc/LinkServer.h"

#include <QCoreApplication>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QScopeGuard>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::linux_desktop;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

TEST_F(LinuxDesktopTest, ChromeOpensTheRealProgramWithTheArgumentList) {
    const QString recorded = installRecorder(u"google-chrome.desktop"_s, u"%U"_s);
    RefusingChooser chooser;
    LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    ChromeBrowser chrome(desktop.platform(), chooser, *supportedBrowser(chromeBrowserID));
    ASSERT_TRUE(chrome.isInstalled());

    const BrowserProfile profile{chromeBrowserID, u"Profile 1"_s, u"Work"_s, std::nullopt};
    const Url link = *Url::fromString(u"https://example.com/a%20b?q=$(id)&r='x'#frag"_s);
    const auto result = QCoro::waitFor(chrome.open(link, profile, {.newWindow = true}, {}));
    ASSERT_TRUE(result) << result.error().message().toStdString();
    EXPECT_EQ(recordedArguments(recorded),
              (QStringList{u"--profile-directory=Profile 1"_s, u"--new-window"_s,
                           u"https://example.com/a%20b?q=$(id)&r='x'#frag"_s}));
}

namespace {

// Alerts kept and answered with Cancel.
class KeptAlerts final : public Alerts {
public:
    // There is no co_await in the body, so the answer is ready at once and the delegate can finish
    // the link without anyone pressing a button. The alert is kept first, for the test to read
    // afterwards.
    QCoro::Task<int> run(Alert alert) override {
        shown.append(alert);
        co_return -1;
    }
    QList<Alert> shown;
};

// A prompt that no link here may need.
class UnwantedPrompt final : public Prompter {
public:
    // ADD_FAILURE() marks the test as failed but does not leave the function, so the delegate
    // still gets an answer (no choice) and is not left waiting for one.
    QCoro::Task<std::optional<Choice>> ask(PromptModel&) override {
        ADD_FAILURE() << "the prompt was asked";
        co_return std::nullopt;
    }
};

} // namespace

// A link by rule and a link with no profile known read the browser's Exec line alike, through
// the real shell where the entry names one: where a link code stands inside a longer argument
// no link can go, so the link ends in the alert that shows it, and the browser is not started
// without it; a link code given twice opens the link once.
TEST_F(LinuxDesktopTest, EveryLaunchReadsTheExecLineAlike) {
    // This puts the recording program in place. The desktop entry it installs is overwritten in
    // each round below with the Exec line of the case.
    const QString recorded = installRecorder(u"google-chrome.desktop"_s, u"%U"_s);
    const QString program = path(u"bin/recorder"_s);
    const QString link = u"https://example.com/a?b=1"_s;
    const QString profileSwitch = u"--profile-directory=Profile 1"_s;
    // An empty optional means that the open must be refused, which differs from a list of
    // arguments. In `%U --x %u` the first code takes the link and the second gives nothing, so
    // `--x` ends up last: link, `--x`. By rule the profile's switch goes directly before the link,
    // not at the end of the line.
    const struct {
        QString exec;
        std::optional<QStringList> withoutProfile; // none: refused
        std::optional<QStringList> byRule;
    } cases[] = {
        {u"sh -c \"'"_s + program + u"' %u\""_s, std::nullopt, std::nullopt},
        {program + u" --app=%u"_s, std::nullopt, std::nullopt},
        {program + u" %u %u"_s, QStringList{link}, QStringList{profileSwitch, link}},
        {program + u" %U --x %u"_s, QStringList{link, u"--x"_s},
         QStringList{profileSwitch, link, u"--x"_s}},
    };
    LinuxPlatform desktop(QCoreApplication::applicationFilePath(), false,
                          std::make_unique<TitlelessSession>());
    RefusingChooser chooser;
    for (const auto& c : cases) {
        // The two rounds of a case differ only in whether Chrome's Local State exists. The rule
        // stays the same, so any difference in the arguments comes from the profile being known or
        // not.
        for (const bool profilesKnown : {false, true}) {
            SCOPED_TRACE(c.exec.toStdString() + (profilesKnown ? " by rule" : " without profile"));
            // A record left by the round before would pass for this round's launch, and would make
            // a refused open look as if the browser had been started.
            QFile::remove(recorded);
            // The round without a profile comes first, so from the second case on it would
            // otherwise find the Local State that the case before wrote for its round by rule.
            QFile::remove(path(u"config/google-chrome/Local State"_s));
            if (profilesKnown)
                writeFile(u"config/google-chrome/Local State"_s,
                          R"({"profile":{"info_cache":{"Profile 1":{"name":"Work"}}}})");
            writeFile(u"data/applications/google-chrome.desktop"_s,
                      (u"[Desktop Entry]\nType=Application\nName=Chrome\nExec="_s + c.exec + u"\n"_s)
                          .toUtf8());
            InMemoryStorage storage;
            // The registry is built anew each round, after the entry was written, so the browser
            // is located with this case's Exec line.
            BrowserRegistry browsers(desktop.platform(), chooser, {});
            // The store starts with the browsers that are installed now, so it needs a registry
            // that has already found Chrome.
            Store store(storage, browsers.defaultEnabledBrowsers(desktop.platform().conventions));
            // The rule names `Profile 1` in both rounds. Where no Local State lists that profile,
            // the link is expected to open with no profile switch at all, rather than with one
            // taken from the rule.
            store.setPinned({{u"example.com"_s, u"com.google.Chrome:Profile 1"_s}});
            ProfileRefresher profiles(store, browsers, testLog());
            UnwantedPrompt prompt;
            KeptAlerts alerts;
            AppDelegate delegate(desktop.platform(), store, browsers, profiles, prompt, alerts);
            int handled = 0;
            // Connected before the link is handed over, so a signal sent during handleGetURL() is
            // counted as well.
            QObject::connect(&delegate, &AppDelegate::linkHandled, [&] { ++handled; });
            delegate.handleGetURL({link, std::nullopt});
            // A refused link must be reported as handled too, and only once its alert was shown:
            // the alerts are counted right after this wait.
            ASSERT_TRUE(turnEventLoopUntil([&] { return handled == 1; }));

            const auto& expected = profilesKnown ? c.byRule : c.withoutProfile;
            if (expected) {
                EXPECT_EQ(recordedArguments(recorded), *expected);
                EXPECT_TRUE(alerts.shown.isEmpty());
                continue;
            }
            // This has to stop the test when it fails, since the lines below read the first alert.
            ASSERT_EQ(alerts.shown.size(), 1);
            EXPECT_TRUE(alerts.shown[0].informativeText.contains(u"can’t be handed a link"_s))
                << alerts.shown[0].informativeText.toStdString();
            EXPECT_TRUE(alerts.shown[0].informativeText.endsWith(link));
            EXPECT_TRUE(alerts.shown[0].buttons.contains(u"Copy Link"_s));
            QElapsedTimer settle;
            settle.start();
            // Nothing tells when a program was not started, so the test lets 300 ms pass before it
            // looks for the record. The return value doesn't matter here; the condition is only a
            // clock. Checking at once would miss a program that starts late.
            turnEventLoopUntil([&] { return settle.elapsed() > 300; });
            EXPECT_FALSE(QFile::exists(recorded)) << "started without the link";
        }
    }
}

// Each installation pairs a program with its own data folder: a leftover folder of another
// browser is never read for the one that is installed.
TEST_F(LinuxDesktopTest, ProgramAndProfilesComeFromTheSameInstallation) {
    // Both data folders exist before any desktop entry does. Chrome's holds a readable profile, so
    // a lookup that goes by folders alone would find `Leftover Chrome`.
    writeFile(u"config/google-chrome/Local State"_s,
              R"({"profile":{"info_cache":{"Default":{"name":"Leftover Chrome"}}}})");
    writeFile(u"config/chromium/Local State"_s,
              R"({"profile":{"info_cache":{"Default":{"name":"Chromium Person"}}}})");
    RefusingChooser chooser;
    LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    BrowserRegistry browsers(desktop.platform(), chooser, {});
    // These references are used across both calls to locateAll() below, so it has to update the
    // browsers in the registry and not replace them. The cast to a reference throws if a browser
    // is of another type.
    auto& chrome = dynamic_cast<ChromeBrowser&>(*browsers.browser(chromeBrowserID));
    auto& chromium = dynamic_cast<ChromeBrowser&>(*browsers.browser(u"org.chromium.Chromium"_s));
    EXPECT_EQ(browsers.browser(BrowserProfile::safariBrowserID), nullptr) << "Safari never runs on Linux";
    // Data folders alone make no browser count as installed: with no desktop entry yet, none is on
    // by default.
    EXPECT_EQ(browsers.defaultEnabledBrowsers(desktop.platform().conventions), QStringList{});

    installRecorder(u"chromium.desktop"_s, u"%U"_s);
    // The registry was built before the entry existed, so it has to look again for Chromium to be
    // found.
    browsers.locateAll();
    EXPECT_FALSE(chrome.isInstalled());
    // The error says that Chrome is not installed, although its Local State could be read: the
    // installation is asked for before the profiles.
    EXPECT_EQ(chrome.profiles().error(), Error(BrowserError::notInstalled(u"Google Chrome"_s)));
    ASSERT_TRUE(chromium.isInstalled());
    EXPECT_EQ(chromium.appURL(), path(u"data/applications/chromium.desktop"_s));
    EXPECT_EQ(chromium.dataFolder(), path(u"config/chromium/"_s));
    EXPECT_EQ(chromium.profiles()->first().name, u"Chromium Person"_s);
    EXPECT_EQ(browsers.defaultEnabledBrowsers(desktop.platform().conventions),
              QStringList{u"org.chromium.Chromium"_s});

    // Chrome as a Flatpak keeps its data in its sandbox's folder, not in ~/.config.
    installRecorder(u"com.google.Chrome.desktop"_s, u"@@u %U @@"_s);
    browsers.locateAll();
    const auto flatpak = chrome.installation();
    ASSERT_TRUE(flatpak);
    EXPECT_EQ(flatpak->packaging, BrowserInstallation::Packaging::flatpak);
    EXPECT_EQ(flatpak->dataFolder, path(u"home/.var/app/com.google.Chrome/config/google-chrome/"_s));
    // The sandbox's folder has no Local State, so there are no profiles. Getting `Leftover Chrome`
    // here would mean that the Flatpak was paired with the native folder in config.
    EXPECT_EQ(chrome.profiles().error(), Error(BrowserError::noProfiles(u"Google Chrome"_s)));
    // Every installed browser is on by default, in registry order.
    EXPECT_EQ(browsers.defaultEnabledBrowsers(desktop.platform().conventions),
              (QStringList{chromeBrowserID, u"org.chromium.Chromium"_s}));
}

// Each browser of the Chromium family, however it is packaged, is found with its own profiles
// and started with the profile switch where the browser gets it.
TEST_F(LinuxDesktopTest, TheChromiumFamilyInEveryPackaging) {
    // The desktop entry's file name decides the packaging and with it the data folder:
    // `vivaldi_vivaldi-stable.desktop` leads to the Snap's folder, and
    // `google-chrome-beta.desktop` is still Chrome by its ID but has a folder of its own. In `@@u
    // %U @@` Flatpak takes what stands between the marks for links or files, so a switch there
    // would not reach the browser as one. Hence the switches and the link come before `@@u`, and
    // the marks are left with nothing between them.
    const struct {
        QString browserID;
        QString desktopID;
        QString execTail;
        QString dataFolder;
        QStringList arguments; // after the program, for Default and a new window
    } cases[] = {
        {u"com.brave.Browser"_s, u"com.brave.Browser.desktop"_s, u"@@u %U @@"_s,
         u"home/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/"_s,
         {u"--profile-directory=Default"_s, u"--new-window"_s, u"https://a.example/"_s, u"@@u"_s,
          u"@@"_s}},
        {u"com.vivaldi.Vivaldi"_s, u"vivaldi_vivaldi-stable.desktop"_s, u"%U"_s,
         u"home/snap/vivaldi/current/.config/vivaldi/"_s,
         {u"--profile-directory=Default"_s, u"--new-window"_s, u"https://a.example/"_s}},
        {u"com.microsoft.edgemac"_s, u"microsoft-edge.desktop"_s, u"%U"_s,
         u"config/microsoft-edge/"_s,
         {u"--profile-directory=Default"_s, u"--new-window"_s, u"https://a.example/"_s}},
        {chromeBrowserID, u"google-chrome-beta.desktop"_s, u"%U"_s, u"config/google-chrome-beta/"_s,
         {u"--profile-directory=Default"_s, u"--new-window"_s, u"https://a.example/"_s}},
    };
    RefusingChooser chooser;
    LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    for (const auto& c : cases) {
        // Nothing is cleared between the cases: each has another browser ID and another data
        // folder, so what earlier ones left behind does not change the answer for this one.
        writeFile(c.dataFolder + u"Local State"_s,
                  R"({"profile":{"info_cache":{"Default":{"name":"Person"}}}})");
        const QString recorded = installRecorder(c.desktopID, c.execTail);
        QFile::remove(recorded);
        // Built after the entry and the profiles are in place, so no locateAll() is needed.
        BrowserRegistry browsers(desktop.platform(), chooser, {});
        auto& browser = dynamic_cast<ChromeBrowser&>(*browsers.browser(c.browserID));
        ASSERT_TRUE(browser.isInstalled()) << c.desktopID.toStdString();
        EXPECT_EQ(browser.dataFolder(), path(c.dataFolder)) << c.desktopID.toStdString();
        const auto profiles = browser.profiles();
        ASSERT_TRUE(profiles) << c.desktopID.toStdString();
        EXPECT_EQ(profiles->first().name, u"Person"_s);
        const auto opened = QCoro::waitFor(
            browser.open(*Url::fromString(u"https://a.example/"_s), profiles->first(), {.newWindow = true}, {}));
        ASSERT_TRUE(opened) << c.desktopID.toStdString();
        EXPECT_EQ(recordedArguments(recorded), c.arguments) << c.desktopID.toStdString();
    }
}

// Firefox, native (its old folder or the new XDG one), as a Flatpak or a Snap: the folder in
// use is read, and a profile is named the way Firefox will find it.
TEST_F(LinuxDesktopTest, FirefoxInEveryPackaging) {
    // `Work` is the second profile on purpose: opening it shows that the chosen profile is named,
    // not merely the first or the default one.
    const QByteArray profilesIni = "[Profile0]\nName=Personal\nIsRelative=1\nPath=p.default\n"
                                   "[Profile1]\nName=Work\nIsRelative=1\nPath=w.work\n";
    // The first two cases are both native and differ in which of the two folders exists. The last
    // two are sandboxed and also get a native folder with a profile called `Leftover`, which would
    // be read if the packaging were ignored.
    const struct {
        QString desktopID;
        QString execTail;
        QString dataFolder;
        QString leftover; // another folder that must not be read
    } cases[] = {
        {u"firefox.desktop"_s, u"%u"_s, u"home/.mozilla/firefox/"_s, {}},
        {u"firefox-esr.desktop"_s, u"%u"_s, u"config/mozilla/firefox/"_s, {}},
        {u"org.mozilla.firefox.desktop"_s, u"@@u %u @@"_s,
         u"home/.var/app/org.mozilla.firefox/.mozilla/firefox/"_s, u"home/.mozilla/firefox/"_s},
        {u"firefox_firefox.desktop"_s, u"%u"_s, u"home/snap/firefox/common/.mozilla/firefox/"_s,
         u"config/mozilla/firefox/"_s},
    };
    RefusingChooser chooser;
    LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    for (const auto& c : cases) {
        // All cases share Firefox's browser ID. If `firefox.desktop` or `home/.mozilla/firefox`
        // were still there from the first case, the second could find that installation or that
        // folder instead of its own.
        QDir(path(u"home"_s)).removeRecursively();
        QDir(path(u"config"_s)).removeRecursively();
        QDir(path(u"data/applications"_s)).removeRecursively();
        writeFile(c.dataFolder + u"profiles.ini"_s, profilesIni);
        if (!c.leftover.isEmpty())
            writeFile(c.leftover + u"profiles.ini"_s, "[Profile0]\nName=Leftover\nPath=l\n");
        const QString recorded = installRecorder(c.desktopID, c.execTail);
        QFile::remove(recorded);
        BrowserRegistry browsers(desktop.platform(), chooser, {});
        auto& firefox = dynamic_cast<FirefoxBrowser&>(*browsers.browser(BrowserProfile::firefoxBrowserID));
        ASSERT_TRUE(firefox.isInstalled()) << c.desktopID.toStdString();
        EXPECT_EQ(firefox.dataFolder(), path(c.dataFolder)) << c.desktopID.toStdString();
        const auto profiles = firefox.profiles();
        ASSERT_TRUE(profiles) << c.desktopID.toStdString();
        // Two profiles also tell the right folder from the leftover one, which lists a single
        // profile. The test stops here otherwise, since the second profile is read next.
        ASSERT_EQ(profiles->size(), 2);
        EXPECT_EQ(profiles->at(1).name, u"Work"_s);
        const auto opened = QCoro::waitFor(
            firefox.open(*Url::fromString(u"https://a.example/"_s), profiles->at(1), {.newWindow = true}, {}));
        ASSERT_TRUE(opened) << c.desktopID.toStdString();
        // Only the first four arguments are compared, because the Flatpak's Exec line has the
        // marks `@@u` and `@@` besides the link code, and the other lines have nothing more.
        EXPECT_EQ(recordedArguments(recorded).mid(0, 4),
                  (QStringList{u"-P"_s, u"Work"_s, u"--new-window"_s, u"https://a.example/"_s}))
            << c.desktopID.toStdString();
    }

    // No profiles.ini, and one that can't be read.
    QFile::remove(path(cases[3].dataFolder + u"profiles.ini"_s));
    // The loop's last round is still in place: the Snap's entry, and a leftover profiles.ini in
    // `config/mozilla/firefox`. With the Snap's own file removed, the answer must be that there
    // are no profiles, not the leftover's.
    BrowserRegistry browsers(desktop.platform(), chooser, {});
    Browser& firefox = *browsers.browser(BrowserProfile::firefoxBrowserID);
    EXPECT_EQ(firefox.profiles().error(), Error(BrowserError::noProfiles(u"Firefox"_s)));
    // Root can read a file whatever its permissions say, so the check would not hold there.
    if (::geteuid() != 0) {
        // The browser object is the same as above and is not located again, so profiles() has to
        // look at the file each time it is called.
        writeFile(cases[3].dataFolder + u"profiles.ini"_s, profilesIni);
        // No permission at all: the file is there but can't be opened, which must be told apart
        // from a file that is missing.
        QFile::setPermissions(path(cases[3].dataFolder + u"profiles.ini"_s), {});
        EXPECT_EQ(firefox.profiles().error(),
                  Error(BrowserError::accessDenied(u"Firefox"_s, desktop.platform().conventions)));
    }
}

namespace {

// Firefox's data folder of the firefox-esr entry, with profiles.ini and the profile group's
// database as the real Firefox wrote them, read through the real Linux backend.
class FirefoxGroupTest : public LinuxDesktopTest {
protected:
    void SetUp() override {
        LinuxDesktopTest::SetUp();
        sqlite3 = QStandardPaths::findExecutable(u"sqlite3"_s);
        ASSERT_FALSE(sqlite3.isEmpty()) << "scripts/install-deps.sh installs sqlite3";
        QFile ini(fixtures + u"profiles.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        writeFile(dataFolder + u"profiles.ini"_s, ini.readAll());
        recorded = installRecorder(u"firefox-esr.desktop"_s, u"%u"_s);
        restoreDatabase();
    }
    void TearDown() override {
        if (holder.state() != QProcess::NotRunning) {
            holder.closeWriteChannel();
            holder.waitForFinished();
        }
        LinuxDesktopTest::TearDown();
    }

    // The database as Firefox left it, in place of whatever a case made of it.
    void restoreDatabase() {
        for (const char* end : {"", "-wal", "-shm", "-journal"})
            QFile::remove(database() + QLatin1String(end));
        ASSERT_TRUE(QDir().mkpath(path(dataFolder + u"Profile Groups"_s)));
        ASSERT_TRUE(QFile::copy(fixtures + u"Profile Groups/5343c550.sqlite"_s, database()));
        QFile::setPermissions(database(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QString database() const { return path(dataFolder + u"Profile Groups/5343c550.sqlite"_s); }

    bool runSql(const QString& sql) {
        QProcess run;
        run.start(sqlite3, {database(), sql});
        return run.waitForFinished() && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    }
    // Another connection that runs `sql` and keeps its transaction open until the test ends.
    bool holdOpen(const QString& sql) {
        const QString marker = path(u"held"_s);
        QFile::remove(marker);
        holder.start(sqlite3, {database()});
        if (!holder.waitForStarted())
            return false;
        holder.write((sql + u"\n.system touch '"_s + marker + u"'\n"_s).toUtf8());
        LinuxClock clock;
        for (int i = 0; i < 250 && !QFile::exists(marker); ++i)
            QCoro::waitFor(clock.sleep(20ms));
        return QFile::exists(marker);
    }

    // Each profile as "id = name".
    static QStringList listed(const QList<BrowserProfile>& profiles) {
        QStringList out;
        for (const BrowserProfile& profile : profiles)
            out.append(profile.profileID + u" = "_s + profile.name);
        return out;
    }

    static QString unreadable(const QString& reason) {
        return u"Couldn’t read Firefox’s profile group “5343c550” ("_s + reason +
               u"), so the profiles made in Firefox’s profile menu aren’t listed."_s;
    }

    const QString fixtures = QStringLiteral(CORVANE_FORMATS_FIXTURES "/firefox-profile-groups/");
    const QString dataFolder = u"config/mozilla/firefox/"_s;
    QString sqlite3;
    QString recorded;
    QProcess holder;
};

} // namespace

// The group's profiles join profiles.ini's, the first one once, under the name Firefox's menu
// shows now; each opens by its folder, since "-P" knows only profiles.ini's names. A writer
// in the middle of a transaction (as Firefox may be) changes nothing of what is read.
TEST_F(FirefoxGroupTest, TheGroupsProfilesAreListedAndOpenedByTheirFolder) {
    RefusingChooser chooser;
    LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    BrowserRegistry browsers(desktop.platform(), chooser, {});
    auto& firefox = dynamic_cast<FirefoxBrowser&>(*browsers.browser(BrowserProfile::firefoxBrowserID));
    const auto profiles = firefox.profiles();
    ASSERT_TRUE(profiles);
    const QStringList expected{u"qffrsgu7.Main = Original profile"_s, u"kWsCHZXw.Profile 1 = Travel"_s};
    EXPECT_EQ(listed(*profiles), expected);
    EXPECT_EQ(firefox.profilesProblem(), std::nullopt);

    for (const BrowserProfile& profile : *profiles) {
        QFile::remove(recorded);
        const auto opened = QCoro::waitFor(
            firefox.open(*Url::fromString(u"https://a.example/"_s), profile, {}, {}));
        ASSERT_TRUE(opened) << profile.name.toStdString();
        EXPECT_EQ(recordedArguments(recorded),
                  (QStringList{u"--profile"_s, path(dataFolder) + profile.profileID, u"https://a.example/"_s}));
    }

    ASSERT_TRUE(holdOpen(u"BEGIN IMMEDIATE; INSERT INTO Profiles (path, name, avatar, themeId, themeFg, "
                         u"themeBg) VALUES ('u.Unsaved', 'Unsaved', '', '', '', '');"_s));
    const auto during = firefox.profiles();
    ASSERT_TRUE(during);
    EXPECT_EQ(listed(*during), expected);
    EXPECT_EQ(firefox.profilesProblem(), std::nullopt);
}

// A group that can't be read leaves profiles.ini's profiles listed, and says why.
TEST_F(FirefoxGroupTest, AGroupThatCantBeReadLeavesTheClassicProfilesAndSaysWhy) {
    RefusingChooser chooser;
    LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    BrowserRegistry browsers(desktop.platform(), chooser, {});
    auto& firefox = dynamic_cast<FirefoxBrowser&>(*browsers.browser(BrowserProfile::firefoxBrowserID));
    const auto damage = [&](qint64 offset, const QByteArray& bytes) {
        QFile file(database());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(offset);
        file.write(bytes);
    };
    const struct {
        const char* why;
        std::function<void()> make;
        QString reason;
    } cases[] = {
        {"missing", [&] { QFile::remove(database()); }, u"it’s missing"_s},
        // The Profiles table's page (the second of 32 KB).
        {"damaged", [&] { damage(32768, QByteArray(32768, 'Z')); }, u"database disk image is malformed"_s},
        {"not a database", [&] { damage(0, QByteArray(100, 'Z')); }, u"file is not a database"_s},
        {"another schema",
         [&] {
             QFile::remove(database());
             ASSERT_TRUE(runSql(u"CREATE TABLE Profiles (id INTEGER PRIMARY KEY, folder TEXT, title TEXT);"_s));
         },
         u"no such column: path"_s},
        {"a FIFO",
         [&] {
             QFile::remove(database());
             ASSERT_EQ(::mkfifo(QFile::encodeName(database()).constData(), 0600), 0);
         },
         u"it isn’t a regular file"_s},
        // Firefox keeps it in WAL mode, where a writer never keeps a reader out; with a rollback
        // journal, another connection's exclusive lock does.
        {"locked by a writer",
         [&] {
             ASSERT_TRUE(runSql(u"PRAGMA journal_mode=DELETE;"_s));
             ASSERT_TRUE(holdOpen(u"BEGIN EXCLUSIVE;"_s));
         },
         u"database is locked"_s},
    };
    for (const auto& c : cases) {
        restoreDatabase();
        c.make();
        const auto profiles = firefox.profiles();
        ASSERT_TRUE(profiles) << c.why;
        EXPECT_EQ(listed(*profiles), QStringList{u"qffrsgu7.Main = Main"_s}) << c.why;
        EXPECT_EQ(firefox.profilesProblem(), Error(PlatformError{u"corvane.firefox"_s, 2, unreadable(c.reason)}))
            << c.why;
    }

    // Once the writer is done, the group is read again, and a profile of it that was chosen
    // while it couldn't be read still opens by its folder, never by "-P".
    const BrowserProfile travel{BrowserProfile::firefoxBrowserID, u"kWsCHZXw.Profile 1"_s, u"Travel"_s, std::nullopt};
    QFile::remove(recorded);
    ASSERT_TRUE(QCoro::waitFor(firefox.open(*Url::fromString(u"https://a.example/"_s), travel, {}, {})));
    EXPECT_EQ(recordedArguments(recorded).mid(0, 2),
              (QStringList{u"--profile"_s, path(dataFolder) + u"kWsCHZXw.Profile 1"_s}));
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished());
    ASSERT_TRUE(firefox.profiles());
    EXPECT_EQ(firefox.profiles()->size(), 2);
    EXPECT_EQ(firefox.profilesProblem(), std::nullopt);
    EXPECT_EQ(QDir(path(dataFolder + u"Profile Groups"_s)).entryList(QDir::Files),
              QStringList{u"5343c550.sqlite"_s})
        << "a read-only reader writes no journal beside a database in rollback mode";
}

// The Profiles tab lists what could be read and, under it, why the rest couldn't.
TEST_F(FirefoxGroupTest, TheProfilesTabTellsWhyAGroupIsMissing) {
    QFile file(database());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(32768);
    file.write(QByteArray(32768, 'Z'));
    file.close();

    LinuxPlatform desktop(QCoreApplication::applicationFilePath(), false, std::make_unique<TitlelessSession>());
    InMemoryStorage storage;
    Application application(desktop.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
    const auto problems = application.profiles().refresh();
    ASSERT_TRUE(problems.contains(BrowserProfile::firefoxBrowserID));
    application.showSettingsWindow();
    SettingsWindow* window = application.settingsWindow();
    ASSERT_TRUE(window);
    window->select(u"profiles"_s);
    QCoreApplication::processEvents();
    const auto* problem = window->findChild<QLabel*>(u"problem:"_s + BrowserProfile::firefoxBrowserID);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->text(), unreadable(u"database disk image is malformed"_s));
    EXPECT_TRUE(window->findChild<QCheckBox*>(u"profile:"_s + BrowserProfile::firefoxBrowserID +
                                              u":qffrsgu7.Main"_s));
    saveScreenshot(*window, u"profiles-tab-unreadable-group.png"_s);
}

// A private open in each family: the profile's switch and the browser's private one, or the
// desktop entry's own command for a private window where it lists one (the switch it brings
// replaces ours, everything else goes where its link code says).
TEST_F(LinuxDesktopTest, APrivateWindowInEachBrowserFamily) {
    const QString chromiumState = uR"({"profile":{"info_cache":{"Default":{"name":"Person"}}}})"_s;
    const QString firefoxIni = u"[Profile0]\nName=Work\nIsRelative=1\nPath=w.work\n"_s;
    const QString link = u"https://a.example/?q=1"_s;
    const struct {
        const char* name;
        QString browserID;
        QString desktopID;
        QString execTail;
        QString more;
        QString dataFile;
        QString data;
        QStringList arguments; // or, when empty, the open fails
    } cases[] = {
        {"Chrome", chromeBrowserID, u"google-chrome.desktop"_s, u"%U"_s, {},
         u"config/google-chrome/Local State"_s, chromiumState,
         {u"--profile-directory=Default"_s, u"--incognito"_s, link}},
        {"Edge", BrowserProfile::edgeBrowserID, u"microsoft-edge.desktop"_s, u"%U"_s, {},
         u"config/microsoft-edge/Local State"_s, chromiumState,
         {u"--profile-directory=Default"_s, u"--inprivate"_s, link}},
        {"Brave's Flatpak", BrowserProfile::braveBrowserID, u"com.brave.Browser.desktop"_s,
         u"@@u %U @@"_s, {},
         u"home/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Local State"_s,
         chromiumState,
         {u"--profile-directory=Default"_s, u"--incognito"_s, link, u"@@u"_s, u"@@"_s}},
        {"Chrome's own action, no link code", chromeBrowserID, u"google-chrome.desktop"_s, u"%U"_s,
         u"Actions=new-window;new-private-window;\n[Desktop Action new-window]\nName=New Window\n"
         u"Exec=RECORDER --new-window-action\n[Desktop Action new-private-window]\n"
         u"Name=New Incognito Window\nExec=RECORDER --action --incognito\n"_s,
         u"config/google-chrome/Local State"_s, chromiumState,
         {u"--action"_s, u"--incognito"_s, u"--profile-directory=Default"_s, link}},
        {"Edge's own action, known by its name", BrowserProfile::edgeBrowserID,
         u"microsoft-edge.desktop"_s, u"%U"_s,
         u"Actions=inprivate\n[Desktop Action inprivate]\nName=New InPrivate window\n"
         u"Exec=RECORDER --action --inprivate %U\n"_s,
         u"config/microsoft-edge/Local State"_s, chromiumState,
         {u"--action"_s, u"--inprivate"_s, u"--profile-directory=Default"_s, link}},
        {"an action not listed counts for nothing", chromeBrowserID, u"google-chrome.desktop"_s,
         u"%U"_s, u"Actions=\n[Desktop Action new-private-window]\nExec=RECORDER --action --incognito\n"_s,
         u"config/google-chrome/Local State"_s, chromiumState,
         {u"--profile-directory=Default"_s, u"--incognito"_s, link}},
        {"Firefox", BrowserProfile::firefoxBrowserID, u"firefox.desktop"_s, u"%u"_s, {},
         u"home/.mozilla/firefox/profiles.ini"_s, firefoxIni,
         {u"-P"_s, u"Work"_s, u"--private-window"_s, link}},
        {"Firefox's own action", BrowserProfile::firefoxBrowserID, u"firefox.desktop"_s, u"%u"_s,
         u"Actions=new-window;new-private-window;\n[Desktop Action new-private-window]\n"
         u"Name=New Private Window\nExec=RECORDER --private-window %u\n"_s,
         u"home/.mozilla/firefox/profiles.ini"_s, firefoxIni,
         {u"--private-window"_s, u"-P"_s, u"Work"_s, link}},
        {"an action that would put the link inside an argument", chromeBrowserID,
         u"google-chrome.desktop"_s, u"%U"_s,
         u"Actions=p\n[Desktop Action p]\nName=Incognito\nExec=sh -c \"RECORDER --incognito %u\"\n"_s,
         u"config/google-chrome/Local State"_s, chromiumState, {}},
    };
    RefusingChooser chooser;
    LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    for (const auto& c : cases) {
        for (const QString& folder : {u"home"_s, u"config"_s, u"data/applications"_s})
            QDir(path(folder)).removeRecursively();
        writeFile(c.dataFile, c.data.toUtf8());
        const QString recorded = installRecorder(c.desktopID, c.execTail, c.more);
        QFile::remove(recorded);
        BrowserRegistry browsers(desktop.platform(), chooser, {});
        Browser& browser = *browsers.browser(c.browserID);
        ASSERT_TRUE(browser.isInstalled()) << c.name;
        const auto profiles = browser.profiles();
        ASSERT_TRUE(profiles) << c.name;
        const auto opened = QCoro::waitFor(browser.open(*Url::fromString(link), profiles->first(),
                                                        {.newWindow = false, .privateWindow = true}, {}));
        if (c.arguments.isEmpty()) {
            EXPECT_FALSE(opened) << c.name;
            continue;
        }
        ASSERT_TRUE(opened) << c.name << ": " << opened.error().message().toStdString();
        EXPECT_EQ(recordedArguments(recorded), c.arguments) << c.name;
    }
}

// Firefox finds a profile by name only when the name is exactly its own and the only one of
// its kind; otherwise the profile's folder names it.
TEST(FirefoxArguments, NamedByNameOnlyWhenTheNameIsUnambiguous) {
    using FirefoxProfiles::Entry;
    const QList<Entry> known{{u"Work"_s, u"w.work"_s, true, true, {}},
                             {u"Twin"_s, u"t.one"_s, true, true, {}},
                             {u"Twin"_s, u"t.two"_s, true, true, {}},
                             {u"-safe-mode"_s, u"s.odd"_s, true, true, {}},
                             {u"Caf\uFFFD"_s, u"c.cafe"_s, true, false, {}},
                             {u"Elsewhere"_s, u"/data/ff/else"_s, false, true, {}}};
    const Url link = *Url::fromString(u"https://a.example/"_s);
    const QString folder = u"/home/u/.mozilla/firefox/"_s;
    const struct {
        QString path;
        QString name;
        QStringList expected;
    } cases[] = {
        {u"w.work"_s, u"Work"_s, {u"-P"_s, u"Work"_s}},
        {u"t.two"_s, u"Twin"_s, {u"--profile"_s, folder + u"t.two"_s}},
        {u"s.odd"_s, u"-safe-mode"_s, {u"--profile"_s, folder + u"s.odd"_s}},
        {u"c.cafe"_s, u"Caf\uFFFD"_s, {u"--profile"_s, folder + u"c.cafe"_s}},
        {u"/data/ff/else"_s, u"Elsewhere"_s, {u"-P"_s, u"Elsewhere"_s}},
        // Gone from profiles.ini since it was stored: by name, or by folder when that is unsafe.
        {u"gone.old"_s, u"Old"_s, {u"-P"_s, u"Old"_s}},
        {u"gone.odd"_s, u"-x"_s, {u"--profile"_s, folder + u"gone.odd"_s}},
    };
    for (const auto& c : cases) {
        const BrowserProfile profile{BrowserProfile::firefoxBrowserID, c.path, c.name, std::nullopt};
        EXPECT_EQ(FirefoxBrowser::arguments(link, profile, {}, known, folder),
                  c.expected + QStringList{u"https://a.example/"_s})
            << c.path.toStdString();
    }

    // By folder, only an absolute one: a path that could read as a switch names nothing.
    const QList<Entry> odd{{u"Twin"_s, u"-evil"_s, false, true, {}}, {u"Twin"_s, u"t.one"_s, true, true, {}}};
    const BrowserProfile evil{BrowserProfile::firefoxBrowserID, u"-evil"_s, u"Twin"_s, std::nullopt};
    EXPECT_EQ(FirefoxBrowser::arguments(link, evil, {}, odd, folder), std::nullopt);
    const BrowserProfile gone{BrowserProfile::firefoxBrowserID, u"-gone"_s, u"-x"_s, std::nullopt};
    EXPECT_EQ(FirefoxBrowser::arguments(link, gone, {}, {}, folder),
              (QStringList{u"--profile"_s, folder + u"-gone"_s, u"https://a.example/"_s}));
    EXPECT_EQ(FirefoxBrowser::arguments(link, gone, {}, {}, {}), std::nullopt)
        << "no data folder to find it in";
}

// The browser gets the token the desktop gave for this link, in both of the desktop's names
// for it; never a token left over from Corvane's own start.
TEST_F(LinuxDesktopTest, TheActivationTokenIsHandedToTheBrowser) {
    // The environment belongs to the whole test process, so the values are kept and put back at
    // the end for the tests that follow.
    const QByteArray savedXdg = qgetenv("XDG_ACTIVATION_TOKEN");
    const QByteArray savedStartup = qgetenv("DESKTOP_STARTUP_ID");
    // A child process inherits these unless they are replaced or removed, so a launch that leaves
    // the environment alone would record the stale values.
    qputenv("XDG_ACTIVATION_TOKEN", "stale-own-token");
    qputenv("DESKTOP_STARTUP_ID", "stale-own-id");
    // `${NAME-unset}`, without a colon, gives `unset` only when the variable does not exist; one
    // that is set but empty gives an empty text. So the case without a token checks that the
    // variables are removed, not just blanked. The output is written to a temporary file and then
    // renamed, so a reader finds either no record or a complete one.
    writeFile(u"bin/env-recorder"_s,
              "#!/bin/sh\nprintf '%s\\0%s\\0' \"${XDG_ACTIVATION_TOKEN-unset}\" "
              "\"${DESKTOP_STARTUP_ID-unset}\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n",
              true);
    writeFile(u"data/applications/envy.desktop"_s,
              (u"[Desktop Entry]\nType=Application\nName=Envy\nExec="_s + path(u"bin/env-recorder"_s) +
               u" %U\n"_s).toUtf8());
    const QString recorded = path(u"bin/env-recorder.args"_s);
    // The workspace is used directly, with no browser in between, as the token is its concern
    // whichever application is opened.
    LinuxWorkspace workspace;
    const QString location = path(u"data/applications/envy.desktop"_s);
    // With a token, both variables must hold it; with none, both must be gone, so that neither
    // stale value gets through.
    const struct {
        QString token;
        QStringList expected;
    } cases[] = {
        {u"fresh-token"_s, {u"fresh-token"_s, u"fresh-token"_s}},
        {{}, {u"unset"_s, u"unset"_s}},
    };
    for (const auto& c : cases) {
        QFile::remove(recorded);
        OpenConfiguration configuration;
        configuration.arguments = {u"https://a.example/"_s};
        configuration.activationToken = c.token;
        ASSERT_TRUE(QCoro::waitFor(workspace.openApplication(location, configuration)));
        EXPECT_EQ(recordedArguments(recorded), c.expected) << c.token.toStdString();
    }
    // A variable that did not exist was read as a null array, and putting that back would leave it
    // set but empty. The checks below remove it in that case.
    qputenv("XDG_ACTIVATION_TOKEN", savedXdg);
    qputenv("DESKTOP_STARTUP_ID", savedStartup);
    if (savedXdg.isNull())
        qunsetenv("XDG_ACTIVATION_TOKEN");
    if (savedStartup.isNull())
        qunsetenv("DESKTOP_STARTUP_ID");
}

TEST_F(LinuxDesktopTest, ChromeReadsARealLocalStateUnderXdgConfigHome) {
    writeFile(u"config/google-chrome/Local State"_s,
              R"({"profile":{"info_cache":{"Default":{"name":"Personal"},"Profile 3":{"name":"Work","user_name":"w@example.com"}}}})");
    installRecorder(u"google-chrome.desktop"_s, u"%U"_s);
    RefusingChooser chooser;
    LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    ChromeBrowser chrome(desktop.platform(), chooser, *supportedBrowser(chromeBrowserID));
    EXPECT_EQ(chrome.dataFolder(), path(u"config/google-chrome/"_s));
    const auto profiles = chrome.profiles();
    ASSERT_TRUE(profiles) << profiles.error().message().toStdString();
    EXPECT_EQ(*profiles, (QList<BrowserProfile>{
                             {chromeBrowserID, u"Default"_s, u"Personal"_s, std::nullopt},
                             {chromeBrowserID, u"Profile 3"_s, u"Work"_s, u"w@example.com"_s}}));
}

// Every installed browser has its section in the Profiles tab, in the registry's order, and
// with more than one on a profile's label names its browser.
TEST_F(LinuxDesktopTest, TheProfilesTabListsEveryInstalledBrowser) {
    writeFile(u"config/google-chrome/Local State"_s,
              R"({"profile":{"info_cache":{"Default":{"name":"Personal"},"Profile 1":{"name":"Work"}}}})");
    installRecorder(u"google-chrome.desktop"_s, u"%U"_s);
    writeFile(u"home/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Local State"_s,
              R"({"profile":{"info_cache":{"Default":{"name":"Private"}}}})");
    installRecorder(u"com.brave.Browser.desktop"_s, u"@@u %U @@"_s);
    writeFile(u"home/.mozilla/firefox/profiles.ini"_s,
              "[Profile0]\nName=default-release\nPath=d.default-release\n"
              "[Profile1]\nName=Banking\nPath=b.banking\n");
    installRecorder(u"firefox.desktop"_s, u"%u"_s);

    LinuxPlatform desktop(QCoreApplication::applicationFilePath(), false, std::make_unique<TitlelessSession>());
    InMemoryStorage storage;
    // Built after all three browsers are installed. No test step switches them on, so the enabled
    // ones checked below are the store's defaults.
    Application application(desktop.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
    const QStringList expected{chromeBrowserID, BrowserProfile::braveBrowserID,
                               BrowserProfile::firefoxBrowserID};
    EXPECT_EQ(application.store().enabledBrowsers(), expected);
    application.profiles().refresh();
    application.showSettingsWindow();
    SettingsWindow* window = application.settingsWindow();
    ASSERT_TRUE(window);
    window->select(u"profiles"_s);
    // Lets Qt handle the events that are waiting after the change of tab before the widgets are
    // searched.
    QCoreApplication::processEvents();
    QStringList sections;
    // findChildren() searches the whole tree and also returns check boxes that have nothing to do
    // with browsers. The ones wanted have names that start with `browser:`, which is 8 characters,
    // so mid(8) leaves the browser ID.
    for (const QCheckBox* toggle : window->findChildren<QCheckBox*>()) {
        if (toggle->objectName().startsWith(u"browser:"_s))
            sections.append(toggle->objectName().mid(8));
    }
    EXPECT_EQ(sections, expected);
    saveScreenshot(*window, u"settings-linux-profiles.png"_s);

    // The second field is the `Path` from the profiles.ini above, which is what identifies a
    // Firefox profile here.
    const BrowserProfile banking{BrowserProfile::firefoxBrowserID, u"b.banking"_s, u"Banking"_s, std::nullopt};
    EXPECT_EQ(profileLabel(banking, application.store(), application.browsers()), u"Banking – Firefox"_s);
    // Chrome and Brave are still installed; they are only switched off. The browser's name
    // disappears from the label all the same, so the label goes by the enabled browsers and not by
    // the installed ones.
    application.store().setEnabledBrowsers({BrowserProfile::firefoxBrowserID});
    EXPECT_EQ(profileLabel(banking, application.store(), application.browsers()), u"Banking"_s);
}

// Chrome and Firefox with their profiles, Thunderbird, and the settings of someone who has used
// Corvane a while: rules by site (one private) and by app.
class UsedDesktopTest : public LinuxDesktopTest {
protected:
    void install() {
        writeFile(u"config/google-chrome/Local State"_s,
                  R"({"profile":{"info_cache":{"Default":{"name":"Personal"},"Profile 1":{"name":"Work","user_name":"jane@corp.example"}}}})");
        chrome = installRecorder(u"google-chrome.desktop"_s, u"%U"_s);
        writeFile(u"home/.mozilla/firefox/profiles.ini"_s,
                  "[Profile0]\nName=default-release\nPath=d.default-release\n"
                  "[Profile1]\nName=Banking\nPath=b.banking\n");
        installRecorder(u"firefox.desktop"_s, u"%u"_s);
        writeFile(u"data/applications/thunderbird.desktop"_s,
                  "[Desktop Entry]\nType=Application\nName=Thunderbird\nExec=thunderbird %u\n");
        desktop = std::make_unique<LinuxPlatform>(QCoreApplication::applicationFilePath(), false,
                                                  std::make_unique<TitlelessSession>());
        app = std::make_unique<Application>(desktop->platform(), storage,
                                                    Application::Options{.translucentWindows = true, .showTrayIcon = true});
        app->profiles().refresh();
        const QString work = chromeBrowserID + u":Profile 1"_s;
        app->store().setPinned({{u"github.com"_s, work}, {u"example.com"_s, work}});
        app->store().setPrivateSites({u"example.com"_s});
        app->store().setAppPins({{u"thunderbird.desktop"_s, BrowserProfile::firefoxBrowserID + u":b.banking"_s}});
    }

    // Each tab of Settings saved as `prefix` + its name, each checked for cut texts.
    void picturesOfSettings(const QString& prefix) {
        app->showSettingsWindow();
        SettingsWindow* window = app->settingsWindow();
        ASSERT_TRUE(window);
        for (const QString& tab : {u"general"_s, u"profiles"_s, u"rules"_s, u"updates"_s}) {
            window->select(tab);
            QCoreApplication::processEvents();
            saveScreenshot(*window, prefix + tab + u".png"_s);
            // The rows of its lists are as tall as their text.
            for (const QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
                if (!view->isVisibleTo(window) || !view->model() || view->model()->rowCount() == 0)
                    continue;
                const QModelIndex first = view->model()->index(0, 0);
                EXPECT_GE(view->visualRect(first).height(), QFontMetrics(view->font()).height())
                    << prefix.toStdString() << tab.toStdString() << ": a cut row in " << view->metaObject()->className();
            }
        }
    }

    std::unique_ptr<LinuxPlatform> desktop;
    InMemoryStorage storage;
    std::unique_ptr<Application> app;
    QString chrome;
};

// The user guide's pictures of Linux: each Settings tab and the tray menu after a link opened by
// rule, with Chrome and Firefox installed. Each picture is checked for cut texts.
TEST_F(UsedDesktopTest, PicturesOfSettingsAndTheTrayMenu) {
    install();
    picturesOfSettings(u"settings-linux-"_s);
    Application& application = *app;

    application.openLinks({u"https://www.example.com/docs"_s}, {});
    ASSERT_TRUE(turnEventLoopUntil([&] { return !recordedArguments(chrome).isEmpty(); }));
    ASSERT_TRUE(application.statusMenu());
    QMenu& menu = application.statusMenu()->menu();
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(turnEventLoopUntil([&] { return menu.isVisible(); }));
    QStringList items;
    for (const QAction* action : menu.actions())
        items.append(action->isSeparator() ? u"---"_s : action->text());
    EXPECT_EQ(items.first(), u"Forget Rule: example.com → Work – Chrome"_s) << items.join(u" | "_s).toStdString();
    saveScreenshot(menu, u"status-menu-linux.png"_s);
    menu.hide();
}

// Settings at twice the text size, as a user who needs large text sets it: no text or row is cut.
TEST_F(UsedDesktopTest, SettingsAtTwiceTheTextSize) {
    const QFont before = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    QFont large = before;
    if (large.pixelSize() > 0)
        large.setPixelSize(large.pixelSize() * 2);
    else
        large.setPointSizeF(large.pointSizeF() * 2);
    QApplication::setFont(large);
    install();
    picturesOfSettings(u"settings-large-text-"_s);
}
