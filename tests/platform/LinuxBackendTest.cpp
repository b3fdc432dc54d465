/*
 * Runs the Linux backend against a real but temporary desktop: desktop entries, browser data
 * folders, mimeapps.list, autostart entries and /proc. The fixture points the environment at that
 * tree, and small shell scripts take the browsers' place and write down what they were started
 * with, so a launch is judged by what reached a process. A launched script runs on its own, which
 * is why its result file is polled for. Later tests put the whole application on top, with
 * settings, prompt and hand-off socket, and look at what reaches the browser and the log.
 */
#include "QtPrinters.h"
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

#include <csignal>
#include <future>
#include <unistd.h>

using namespace corvane;
using namespace corvane::linux_desktop;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Points the XDG folders (and DISPLAY) at a temporary tree for one test, and back afterwards.
class LinuxDesktopTest : public testing::Test {
protected:
    // Saves the old values before any is changed, so a test may override them again and TearDown
    // still finds the originals. If the temporary folder can't be made, the assertion leaves
    // before anything is saved; TearDown still runs, with nothing to put back.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "DISPLAY"})
            saved.append({name, qgetenv(name)});
        // None of these folders exists yet. writeFile makes the ones a test needs, so a test
        // starts with no browser installed and no settings.
        qputenv("HOME", QFile::encodeName(path(u"home"_s)));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(u"data"_s)));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(path(u"system"_s)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(u"config"_s)));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(path(u"system-config"_s)));
        // Keeps a test away from the X server of whoever runs it.
        qunsetenv("DISPLAY");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            // qgetenv gives a null array for a variable that wasn't set and an empty, non-null one
            // for a variable set to nothing. isEmpty would mix the two up.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    QString path(const QString& relative) const { return root.path() + u'/' + relative; }

    // Takes a path below the temporary root and makes the folders above it. A failed assertion
    // leaves this helper but not the test that called it; the test goes on, marked as failed.
    void writeFile(const QString& relative, const QByteArray& text, bool executable = false) {
        const QString file = path(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        // The owner's bit is enough, as the script is started by the user who wrote it.
        if (executable)
            out.setPermissions(out.permissions() | QFileDevice::ExeOwner);
    }

    // A stand-in browser that writes the arguments it got, NUL-separated, to a file.
    QString installRecorder(const QString& desktopID, const QString& execTail) {
        // The script and its result file are the same for every desktop id. A test that launches
        // more than once has to remove the result file in between, or it reads the arguments of
        // the launch before.
        const QString program = path(u"bin/recorder"_s);
        // The arguments go to a temporary name first and are then renamed, so the result file
        // appears complete: that it exists is enough to know it can be read.
        writeFile(u"bin/recorder"_s,
                  "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n", true);
        // The program's path is quoted, and `execTail` follows as it stands: with `%U` the line
        // ends in `"…/bin/recorder" %U`.
        writeFile(u"data/applications/"_s + desktopID,
                  (u"[Desktop Entry]\nType=Application\nName=Recorder\nExec=\""_s + program + u"\" "_s +
                   execTail + u"\n"_s).toUtf8());
        return program + u".args"_s;
    }

    // Waits (really) for the stand-in to have written its arguments.
    static QStringList recordedArguments(const QString& file) {
        // Up to 250 rounds of 20 ms, about five seconds. The wait runs through QCoro, so the event
        // loop keeps turning meanwhile.
        LinuxClock clock;
        for (int i = 0; i < 250 && !QFile::exists(file); ++i)
            QCoro::waitFor(clock.sleep(20ms));
        QFile in(file);
        // A text no browser is started with, so the comparison in the test fails with a message
        // that tells what happened.
        if (!in.open(QIODevice::ReadOnly))
            return {u"<nothing recorded>"_s};
        QStringList args = QString::fromUtf8(in.readAll()).split(QChar(0));
        // Each argument ends in a NUL, so the split leaves an empty piece at the end: "a\0b\0"
        // gives "a", "b" and "", and the last must go.
        args.removeLast();
        return args;
    }

    // Removes the whole tree when the fixture is destroyed, which is after TearDown has put the
    // variables back.
    QTemporaryDir root;
    // The names are string literals, so the bare pointers stay valid. A null value stands for a
    // variable that wasn't set.
    QList<std::pair<const char*, QByteArray>> saved;
};

} // namespace

TEST(DesktopEntry, ExecIsSplitAndExpandedWithoutAShell) {
    const struct {
        const char* exec;
        QStringList urls;
        // One argument list for each process to start, the program first. An empty outer list
        // means that nothing may be started.
        QList<QStringList> expected;
    } cases[] = {
        {"/usr/bin/browser %U", {u"https://a/"_s, u"https://b/"_s},
         {{u"/usr/bin/browser"_s, u"https://a/"_s, u"https://b/"_s}}},
        // One process per link when the entry takes a single one.
        {"browser --x %u", {u"https://a/"_s, u"https://b/"_s},
         {{u"browser"_s, u"--x"_s, u"https://a/"_s}, {u"browser"_s, u"--x"_s, u"https://b/"_s}}},
        // No field code: the links follow the entry's own arguments.
        {"browser", {u"https://a/"_s}, {{u"browser"_s, u"https://a/"_s}}},
        {R"("/opt/My Browser/run" --name="a \"b\"" 100%%)", {}, {{u"/opt/My Browser/run"_s, u"--name=a \"b\""_s, u"100%"_s}}},
        // A link code inside a longer argument is never filled in: no command at all.
        {R"(sh -c "open %u")", {u"https://a/;rm -rf ~"_s}, {}},
        // Without links such an entry still starts; the code is dropped.
        {R"(sh -c "open %u")", {}, {{u"sh"_s, u"-c"_s, u"open "_s}}},
        {"app %i %c %k", {}, {{u"app"_s, u"--icon"_s, u"app-icon"_s, u"App"_s, u"/x/app.desktop"_s}}},
    };
    for (const auto& c : cases) {
        // Filled by hand, so no file is read. Icon, name and path are there for `%i`, `%c` and
        // `%k`; `%i` turns into two arguments, `--icon` and the icon's name.
        DesktopEntry entry;
        entry.exec = QString::fromUtf8(c.exec);
        entry.icon = u"app-icon"_s;
        entry.name = u"App"_s;
        entry.path = u"/x/app.desktop"_s;
        EXPECT_EQ(entry.commandLines(c.urls, {}), c.expected) << c.exec;
    }
    // A quote left open makes the whole line unusable; the words read up to there aren't returned.
    EXPECT_EQ(DesktopEntry::splitExec(u"\"unterminated"_s), std::nullopt);
}

// Our switches (a profile, a new window) reach the browser: before its links, and outside a
// Flatpak's forwarded "@@u … @@" section, where flatpak itself would take them for links.
TEST(DesktopEntry, LaunchArgumentsGoBeforeTheLinks) {
    // The first switch holds a space and still has to arrive as one argument: the switches go in
    // as list items and aren't split like the Exec line.
    const QStringList extra{u"--profile-directory=Profile 1"_s, u"--new-window"_s};
    const QString link = u"https://a.example/"_s;
    // The switches can't simply follow the first word: in two of these lines that is `flatpak` or
    // `env`, which would take them for its own. They go just before the place of the links, which
    // in both cases lies behind the browser's name.
    const struct {
        const char* exec;
        QStringList expected;
    } cases[] = {
        {"/usr/bin/google-chrome-stable %U",
         {u"/usr/bin/google-chrome-stable"_s, extra[0], extra[1], link}},
        {"/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=chromium --file-forwarding "
         "org.chromium.Chromium @@u %U @@",
         {u"/usr/bin/flatpak"_s, u"run"_s, u"--branch=stable"_s, u"--arch=x86_64"_s,
          u"--command=chromium"_s, u"--file-forwarding"_s, u"org.chromium.Chromium"_s, extra[0],
          extra[1], u"@@u"_s, link, u"@@"_s}},
        {"env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/chromium_chromium.desktop "
         "/snap/bin/chromium %U",
         {u"env"_s, u"BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/chromium_chromium.desktop"_s,
          u"/snap/bin/chromium"_s, extra[0], extra[1], link}},
        // No place named for links: ours, then the links, after the entry's own.
        {"browser --incognito", {u"browser"_s, u"--incognito"_s, extra[0], extra[1], link}},
    };
    for (const auto& c : cases) {
        DesktopEntry entry;
        entry.exec = QString::fromUtf8(c.exec);
        // One link gives one process, hence the single list inside the outer one.
        EXPECT_EQ(entry.commandLines({link}, extra), QList<QStringList>{c.expected}) << c.exec;
    }
}

TEST_F(LinuxDesktopTest, ChromeOpensTheRealProgramWithTheArgumentList) {
    const QString recorded = installRecorder(u"google-chrome.desktop"_s, u"%U"_s);
    RefusingChooser chooser;
    LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    ChromeBrowser chrome(desktop.platform(), chooser, *supportedBrowser(chromeBrowserID));
    ASSERT_TRUE(chrome.isInstalled());

    const BrowserProfile profile{chromeBrowserID, u"Profile 1"_s, u"Work"_s, std::nullopt};
    // Holds `$(id)`, `&` and quotes, which a shell would act on, and `%20`, which a careless round
    // trip would decode. The recorder must get the link unchanged, as a single argument.
    const Url link = *Url::fromString(u"https://example.com/a%20b?q=$(id)&r='x'#frag"_s);
    // The `true` asks for a new window. A good result says that the program was started, not that
    // it has written its file yet.
    const auto result = QCoro::waitFor(chrome.open(link, profile, true, {}));
    ASSERT_TRUE(result) << result.error().localizedDescription().toStdString();
    // The switch carries the profile's ID, "Profile 1"; its shown name, "Work", plays no part in
    // the launch.
    EXPECT_EQ(recordedArguments(recorded),
              (QStringList{u"--profile-directory=Profile 1"_s, u"--new-window"_s,
                           u"https://example.com/a%20b?q=$(id)&r='x'#frag"_s}));
}

// Each installation pairs a program with its own data folder: a leftover folder of another
// browser is never read for the one that is installed.
TEST_F(LinuxDesktopTest, ProgramAndProfilesComeFromTheSameInstallation) {
    // Both data folders exist from the start while neither program is installed, so a folder alone
    // must not make a browser count as present.
    writeFile(u"config/google-chrome/Local State"_s,
              R"({"profile":{"info_cache":{"Default":{"name":"Leftover Chrome"}}}})");
    writeFile(u"config/chromium/Local State"_s,
              R"({"profile":{"info_cache":{"Default":{"name":"Chromium Person"}}}})");
    RefusingChooser chooser;
    LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    // Built while no desktop entry exists, so the first default list is empty although both
    // browsers are known to the registry.
    BrowserRegistry browsers(desktop.platform(), chooser, {});
    auto& chrome = dynamic_cast<ChromeBrowser&>(*browsers.browser(chromeBrowserID));
    auto& chromium = dynamic_cast<ChromeBrowser&>(*browsers.browser(u"org.chromium.Chromium"_s));
    EXPECT_EQ(browsers.browser(BrowserProfile::safariBrowserID), nullptr) << "Safari never runs on Linux";
    EXPECT_EQ(browsers.defaultEnabledBrowsers(desktop.platform().conventions), QStringList{});

    installRecorder(u"chromium.desktop"_s, u"%U"_s);
    // Searches again, now that an entry has appeared.
    browsers.locateAll();
    EXPECT_FALSE(chrome.isInstalled());
    // The error must be "not installed". A profile named "Leftover Chrome" would mean that the
    // folder was read without its program.
    EXPECT_EQ(chrome.profiles().error(), Error(BrowserError::notInstalled(u"Google Chrome"_s)));
    ASSERT_TRUE(chromium.isInstalled());
    EXPECT_EQ(chromium.appURL(), path(u"data/applications/chromium.desktop"_s));
    // Data folders end in a slash, here and in the tests below, where file names are appended to
    // them directly.
    EXPECT_EQ(chromium.dataFolder(), path(u"config/chromium/"_s));
    EXPECT_EQ(chromium.profiles()->first().name, u"Chromium Person"_s);
    EXPECT_EQ(browsers.defaultEnabledBrowsers(desktop.platform().conventions),
              QStringList{u"org.chromium.Chromium"_s});

    // Chrome as a Flatpak keeps its data in its sandbox's folder, not in ~/.config.
    installRecorder(u"com.google.Chrome.desktop"_s, u"@@u %U @@"_s);
    browsers.locateAll();
    // The Flatpak is now the one Chrome there is, and its folder has to come with it: packaging
    // and data folder are checked as a pair.
    const auto flatpak = chrome.installation();
    ASSERT_TRUE(flatpak);
    EXPECT_EQ(flatpak->packaging, BrowserInstallation::Packaging::flatpak);
    EXPECT_EQ(flatpak->dataFolder, path(u"home/.var/app/com.google.Chrome/config/google-chrome/"_s));
    // The sandbox's folder holds no Local State, so there are no profiles, although the folder in
    // ~/.config still has one to offer.
    EXPECT_EQ(chrome.profiles().error(), Error(BrowserError::noProfiles(u"Google Chrome"_s)));
    // Every installed browser is on by default, in registry order.
    EXPECT_EQ(browsers.defaultEnabledBrowsers(desktop.platform().conventions),
              (QStringList{chromeBrowserID, u"org.chromium.Chromium"_s}));
}

// Each browser of the Chromium family, however it is packaged, is found with its own profiles
// and started with the profile switch where the browser gets it.
TEST_F(LinuxDesktopTest, TheChromiumFamilyInEveryPackaging) {
    const struct {
        QString browserID;
        QString desktopID;
        QString execTail;
        QString dataFolder;
        // In the Flatpak case the link stands before `@@u` and `@@`: it travels with the browser's
        // own arguments, and the entry's section for links stays empty.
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
    // The entries and folders of earlier rounds stay in place. That does no harm here because each
    // round asks for a different browser.
    for (const auto& c : cases) {
        writeFile(c.dataFolder + u"Local State"_s,
                  R"({"profile":{"info_cache":{"Default":{"name":"Person"}}}})");
        const QString recorded = installRecorder(c.desktopID, c.execTail);
        // The rounds share one result file; left in place, it would be read at once as the answer
        // to the next launch.
        QFile::remove(recorded);
        // A new registry for each round, built after the entry was written, so its first search
        // can find it.
        BrowserRegistry browsers(desktop.platform(), chooser, {});
        auto& browser = dynamic_cast<ChromeBrowser&>(*browsers.browser(c.browserID));
        ASSERT_TRUE(browser.isInstalled()) << c.desktopID.toStdString();
        EXPECT_EQ(browser.dataFolder(), path(c.dataFolder)) << c.desktopID.toStdString();
        const auto profiles = browser.profiles();
        ASSERT_TRUE(profiles) << c.desktopID.toStdString();
        EXPECT_EQ(profiles->first().name, u"Person"_s);
        const auto opened = QCoro::waitFor(
            browser.open(*Url::fromString(u"https://a.example/"_s), profiles->first(), true, {}));
        ASSERT_TRUE(opened) << c.desktopID.toStdString();
        EXPECT_EQ(recordedArguments(recorded), c.arguments) << c.desktopID.toStdString();
    }
}

// Firefox, native (its old folder or the new XDG one), as a Flatpak or a Snap: the folder in
// use is read, and a profile is named the way Firefox will find it.
TEST_F(LinuxDesktopTest, FirefoxInEveryPackaging) {
    // `IsRelative=1` ties each path to the folder this file lies in, so the same text serves for
    // all four packagings.
    const QByteArray profilesIni = "[Profile0]\nName=Personal\nIsRelative=1\nPath=p.default\n"
                                   "[Profile1]\nName=Work\nIsRelative=1\nPath=w.work\n";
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
        // Each round asks for the same browser, so whatever the last one left could be found
        // instead of the new folder. All three trees have to go, entries included.
        QDir(path(u"home"_s)).removeRecursively();
        QDir(path(u"config"_s)).removeRecursively();
        QDir(path(u"data/applications"_s)).removeRecursively();
        writeFile(c.dataFolder + u"profiles.ini"_s, profilesIni);
        // Reading this file would give one profile named "Leftover" and fail the count of two
        // below.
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
        ASSERT_EQ(profiles->size(), 2);
        EXPECT_EQ(profiles->at(1).name, u"Work"_s);
        // Opens the second profile, so a launch that ignored the choice and took the first would
        // show.
        const auto opened = QCoro::waitFor(
            firefox.open(*Url::fromString(u"https://a.example/"_s), profiles->at(1), true, {}));
        ASSERT_TRUE(opened) << c.desktopID.toStdString();
        // The marks of the Flatpak entry, `@@u` and `@@`, come after these four, so the rest of
        // the list is left out of the comparison.
        EXPECT_EQ(recordedArguments(recorded).mid(0, 4),
                  (QStringList{u"-P"_s, u"Work"_s, u"--new-window"_s, u"https://a.example/"_s}))
            << c.desktopID.toStdString();
    }

    // No profiles.ini, and one that can't be read.
    QFile::remove(path(cases[3].dataFolder + u"profiles.ini"_s));
    BrowserRegistry browsers(desktop.platform(), chooser, {});
    Browser& firefox = *browsers.browser(BrowserProfile::firefoxBrowserID);
    EXPECT_EQ(firefox.profiles().error(), Error(BrowserError::noProfiles(u"Firefox"_s)));
    // Root can read a file whatever its mode is, so the refusal can be tested as an ordinary user
    // alone.
    if (::geteuid() != 0) {
        writeFile(cases[3].dataFolder + u"profiles.ini"_s, profilesIni);
        QFile::setPermissions(path(cases[3].dataFolder + u"profiles.ini"_s), {});
        // The same browser object now gives another error than above, so the file is looked at
        // anew on each call.
        EXPECT_EQ(firefox.profiles().error(),
                  Error(BrowserError::accessDenied(u"Firefox"_s, desktop.platform().conventions)));
    }
}

// Firefox finds a profile by name only when the name is exactly its own and the only one of
// its kind; otherwise the profile's folder names it.
TEST(FirefoxArguments, NamedByNameOnlyWhenTheNameIsUnambiguous) {
    using FirefoxProfiles::Entry;
    // The third value is false for the one absolute path. The last is false for the name with
    // U+FFFD, the mark left by bytes that couldn't be decoded: what is shown there isn't the name
    // as stored.
    const QList<Entry> known{{u"Work"_s, u"w.work"_s, true, true},
                             {u"Twin"_s, u"t.one"_s, true, true},
                             {u"Twin"_s, u"t.two"_s, true, true},
                             {u"-safe-mode"_s, u"s.odd"_s, true, true},
                             {u"Caf\uFFFD"_s, u"c.cafe"_s, true, false},
                             {u"Elsewhere"_s, u"/data/ff/else"_s, false, true}};
    const Url link = *Url::fromString(u"https://a.example/"_s);
    const QString folder = u"/home/u/.mozilla/firefox/"_s;
    // The path finds the entry, then its name is judged. "t.two" belongs to the second "Twin", a
    // name two entries share, so the answer is `--profile /home/u/.mozilla/firefox/t.two`.
    // "-safe-mode" starts like a switch, so its folder is used too. An absolute path alone is no
    // reason to avoid the name, as "Elsewhere" shows.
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
        // No new window is asked for, so the link follows the profile directly.
        EXPECT_EQ(FirefoxBrowser::arguments(link, profile, false, known, folder),
                  c.expected + QStringList{u"https://a.example/"_s})
            << c.path.toStdString();
    }
}

// The browser gets the token the desktop gave for this link, in both of the desktop's names
// for it; never a token left over from Corvane's own start.
TEST_F(LinuxDesktopTest, TheActivationTokenIsHandedToTheBrowser) {
    const QByteArray savedXdg = qgetenv("XDG_ACTIVATION_TOKEN");
    const QByteArray savedStartup = qgetenv("DESKTOP_STARTUP_ID");
    // A child inherits these unless the launch changes them. The first case must replace both, the
    // second must take both away.
    qputenv("XDG_ACTIVATION_TOKEN", "stale-own-token");
    qputenv("DESKTOP_STARTUP_ID", "stale-own-id");
    // `${NAME-unset}` prints "unset" when the variable is missing altogether; one that is set but
    // empty prints nothing. The second case therefore fails if the old token is blanked instead of
    // removed.
    writeFile(u"bin/env-recorder"_s,
              "#!/bin/sh\nprintf '%s\\0%s\\0' \"${XDG_ACTIVATION_TOKEN-unset}\" "
              "\"${DESKTOP_STARTUP_ID-unset}\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n",
              true);
    writeFile(u"data/applications/envy.desktop"_s,
              (u"[Desktop Entry]\nType=Application\nName=Envy\nExec="_s + path(u"bin/env-recorder"_s) +
               u" %U\n"_s).toUtf8());
    const QString recorded = path(u"bin/env-recorder.args"_s);
    LinuxWorkspace workspace;
    const QString location = path(u"data/applications/envy.desktop"_s);
    const struct {
        QString token;
        QStringList expected;
    } cases[] = {
        {u"fresh-token"_s, {u"fresh-token"_s, u"fresh-token"_s}},
        {{}, {u"unset"_s, u"unset"_s}},
    };
    for (const auto& c : cases) {
        // Otherwise the second case would read what the first one recorded.
        QFile::remove(recorded);
        OpenConfiguration configuration;
        configuration.arguments = {u"https://a.example/"_s};
        configuration.activationToken = c.token;
        ASSERT_TRUE(QCoro::waitFor(workspace.openApplication(location, configuration)));
        EXPECT_EQ(recordedArguments(recorded), c.expected) << c.token.toStdString();
    }
    // The fixture saves neither of these two, so the test puts them back itself. Writing a null
    // array leaves an empty variable behind, hence the unset for those that didn't exist before.
    qputenv("XDG_ACTIVATION_TOKEN", savedXdg);
    qputenv("DESKTOP_STARTUP_ID", savedStartup);
    if (savedXdg.isNull())
        qunsetenv("XDG_ACTIVATION_TOKEN");
    if (savedStartup.isNull())
        qunsetenv("DESKTOP_STARTUP_ID");
}

// A started browser is the desktop's, not ours: a session of its own, default signal handling
// (Corvane ignores SIGPIPE), and once it ends it is reaped, not left a zombie of the instance.
TEST_F(LinuxDesktopTest, StartedProgramsRunOnTheirOwnAndAreReaped) {
    // The script cuts its own stat line behind the first ")", so `$1` is the state, then come
    // parent, group and, as `$4`, the session. It prints the session id, its own pid and the mask
    // of ignored signals, which the kernel gives in hexadecimal.
    writeFile(
        u"bin/session-recorder"_s,
        "#!/bin/sh\nset -- $(cut -d')' -f2- /proc/$$/stat)\n"
        "printf '%s\\0%s\\0%s\\0' \"$4\" \"$$\" \"$(grep '^SigIgn' /proc/$$/status | cut -f2)\" "
        "> \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n",
        true);
    writeFile(u"data/applications/sessions.desktop"_s,
              (u"[Desktop Entry]\nType=Application\nName=Sessions\nExec="_s +
               path(u"bin/session-recorder"_s) + u" %U\n"_s).toUtf8());
    // Counts this process's children in state Z. It reads /proc and doesn't call waitpid, which
    // would reap them itself and so hide what the test is after.
    const auto zombies = [] {
        int count = 0;
        for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
            QFile stat(u"/proc/"_s + pid + u"/stat"_s);
            // Folders of /proc that are no process have no such file, and a process may end
            // between the listing and the opening.
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // The part behind the name starts with the state and the parent's pid. `value()` gives
            // empty text where a piece is absent, so a short line just doesn't match.
            const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
            if (fields.value(0) == "Z" && fields.value(1).toLongLong() == ::getpid())
                ++count;
        }
        return count;
    };
    // An ignored signal stays ignored across exec, unlike one with a handler, so the launch has to
    // reset it for the program.
    const auto previousPipe = std::signal(SIGPIPE, SIG_IGN);
    LinuxWorkspace workspace;
    const QString recorded = path(u"bin/session-recorder.args"_s);
    // Several launches, so that ended children would pile up if they weren't reaped.
    for (int round = 0; round < 3; ++round) {
        QFile::remove(recorded);
        ASSERT_TRUE(workspace.openURLs({u"https://a.example/"_s},
                                       path(u"data/applications/sessions.desktop"_s), {}));
        const QStringList got = recordedArguments(recorded);
        ASSERT_EQ(got.size(), 3);
        // The program leads its own session: its session id is its own pid. (Ours may read as 0
        // when our session's leader lives outside this pid namespace, as in a container.)
        EXPECT_EQ(got[0], got[1]);
        // Signal n has bit n-1 in this mask. SIGPIPE is 13, so the bit is 1 << 12, or 0x1000, and
        // it must be clear.
        EXPECT_EQ(got[2].toULongLong(nullptr, 16) & (1ULL << (SIGPIPE - 1)), 0U)
            << "SIGPIPE ignored in the program: " << got[2].toStdString();
    }
    std::signal(SIGPIPE, previousPipe);
    LinuxClock clock;
    // The script writes its result before it ends, so the last child may still be running here, or
    // have ended and not been reaped yet. Allows about five seconds.
    for (int i = 0; i < 250 && zombies() > 0; ++i)
        QCoro::waitFor(clock.sleep(20ms));
    EXPECT_EQ(zombies(), 0);
}

TEST_F(LinuxDesktopTest, DesktopEntriesAreFoundByIdAndHiddenOnesHide) {
    LinuxWorkspace workspace;
    EXPECT_EQ(workspace.applicationLocation(u"chromium.desktop"_s), std::nullopt);
    installRecorder(u"chromium.desktop"_s, u"%U"_s);
    EXPECT_EQ(workspace.applicationLocation(u"chromium.desktop"_s), path(u"data/applications/chromium.desktop"_s));
    // The ".desktop" ending may be left out; the same file is found.
    EXPECT_EQ(workspace.applicationLocation(u"chromium"_s), path(u"data/applications/chromium.desktop"_s));
    // Mac bundle ids name nothing here.
    EXPECT_EQ(workspace.applicationLocation(u"com.google.Chrome"_s), std::nullopt);
    // A hidden entry in the user's folder hides the system's.
    writeFile(u"system/applications/other.desktop"_s, "[Desktop Entry]\nType=Application\nName=O\nExec=o\n");
    EXPECT_TRUE(workspace.applicationLocation(u"other.desktop"_s));
    // Has no Exec line and needs none: its task is to end the search. A lookup that merely skipped
    // it would go on to the system's entry and return that.
    writeFile(u"data/applications/other.desktop"_s, "[Desktop Entry]\nType=Application\nName=O\nHidden=true\n");
    EXPECT_EQ(workspace.applicationLocation(u"other.desktop"_s), std::nullopt);
}

TEST_F(LinuxDesktopTest, ChromeReadsARealLocalStateUnderXdgConfigHome) {
    writeFile(u"config/google-chrome/Local State"_s,
              R"({"profile":{"info_cache":{"Default":{"name":"Personal"},"Profile 3":{"name":"Work","user_name":"w@example.com"}}}})");
    // The data folder alone isn't enough: without an entry the browser would count as not
    // installed.
    installRecorder(u"google-chrome.desktop"_s, u"%U"_s);
    RefusingChooser chooser;
    LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    ChromeBrowser chrome(desktop.platform(), chooser, *supportedBrowser(chromeBrowserID));
    EXPECT_EQ(chrome.dataFolder(), path(u"config/google-chrome/"_s));
    const auto profiles = chrome.profiles();
    ASSERT_TRUE(profiles) << profiles.error().localizedDescription().toStdString();
    // The key in `info_cache` becomes the profile's ID, `name` its shown name and `user_name` its
    // detail. "Default" has no `user_name`, so its detail is absent, not empty.
    EXPECT_EQ(*profiles, (QList<BrowserProfile>{
                             {chromeBrowserID, u"Default"_s, u"Personal"_s, std::nullopt},
                             {chromeBrowserID, u"Profile 3"_s, u"Work"_s, u"w@example.com"_s}}));
}

TEST_F(LinuxDesktopTest, DefaultHandlerRoundTripThroughMimeappsList) {
    LinuxWorkspace workspace;
    installRecorder(u"chromium.desktop"_s, u"%U"_s);
    // "gone.desktop" has no entry, so the lookup passes over it to the second name in the list.
    // The text/html line is there to see whether writing leaves other sections alone.
    writeFile(u"config/mimeapps.list"_s, "[Added Associations]\ntext/html=chromium.desktop;\n\n[Default Applications]\nx-scheme-handler/https=gone.desktop;chromium.desktop;\n");
    const QUrl probe(u"https://example.com/"_s);
    EXPECT_EQ(workspace.applicationToOpen(probe), u"chromium.desktop"_s);
    ASSERT_TRUE(QCoro::waitFor(workspace.setDefaultApplication(workspace.mainApplicationLocation(), u"https"_s)));
    ASSERT_TRUE(QCoro::waitFor(workspace.setDefaultApplication(workspace.mainApplicationLocation(), u"http"_s)));
    EXPECT_EQ(workspace.applicationToOpen(probe), workspace.mainApplicationID());
    // Set by the call for http; the two schemes are looked up separately.
    EXPECT_EQ(workspace.applicationToOpen(QUrl(u"http://example.com/"_s)), workspace.mainApplicationID());
    QFile list(path(u"config/mimeapps.list"_s));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(list.readAll());
    EXPECT_TRUE(text.contains(u"text/html=chromium.desktop;"_s)) << text.toStdString();
    // The existing https line has to be replaced. A second line with the same key would leave it
    // to the reader of the file which one counts.
    EXPECT_EQ(text.count(u"x-scheme-handler/https="_s), 1);
}

// Making Corvane the default installs its entry when there is none (a default nobody can start
// is no default), and the check follows the whole cascade, the desktop's own list first.
TEST_F(LinuxDesktopTest, MakingCorvaneTheDefaultIsTrueToTheCascade) {
    const QByteArray savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    const QByteArray savedBrowser = qgetenv("BROWSER");
    // A list of names separated by colons; its second part is what leads to gnome-mimeapps.list
    // further down.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    // A value inherited from whoever runs the test could bring a caveat where none is expected.
    qunsetenv("BROWSER");
    // The space in the path puts the quoting of the written Exec line to the test; the program
    // itself needn't exist, as it isn't started.
    LinuxWorkspace workspace(u"/opt/Cor vane/corvane"_s);
    const QUrl probe(u"https://example.com/"_s);
    installRecorder(u"firefox.desktop"_s, u"%u"_s);
    // Firefox is installed but not named here, and Corvane is named but not installed. Neither may
    // be returned.
    writeFile(u"config/mimeapps.list"_s, "[Default Applications]\nx-scheme-handler/https=corvane.desktop;\n");
    EXPECT_EQ(workspace.applicationToOpen(probe), std::nullopt) << "named, but not installed";

    ASSERT_TRUE(QCoro::waitFor(workspace.setDefaultApplication(workspace.mainApplicationLocation(), u"https"_s)));
    const auto entry = DesktopEntry::find(u"corvane.desktop"_s);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->path, path(u"data/applications/corvane.desktop"_s));
    // The path comes back as one argument in spite of its space, and the entry passes on a link.
    const QList<QStringList> expected{{u"/opt/Cor vane/corvane"_s, u"https://a.example/"_s}};
    EXPECT_EQ(entry->commandLines({u"https://a.example/"_s}, {}), expected);
    EXPECT_EQ(workspace.applicationToOpen(probe), u"corvane.desktop"_s);
    EXPECT_EQ(workspace.defaultBrowserCaveat(), std::nullopt);

    // The desktop's own list wins over the common one.
    writeFile(u"config/gnome-mimeapps.list"_s, "[Default Applications]\nx-scheme-handler/https=firefox.desktop;\n");
    // The common list still names Corvane, so a check that read that file alone would give the
    // wrong answer.
    EXPECT_EQ(workspace.applicationToOpen(probe), u"firefox.desktop"_s);

    qputenv("BROWSER", "firefox:lynx");
    // The variable may name several programs, separated by colons; the caveat names the first.
    EXPECT_TRUE(workspace.defaultBrowserCaveat()->contains(u"“firefox”"_s));
    // In these cases the first name is xdg-open, with or without its folder, or Corvane's own
    // program. "lynx" behind it changes nothing.
    for (const char* reachesCorvane : {"xdg-open", "/usr/bin/xdg-open:lynx", "/opt/corvane/bin/corvane"}) {
        qputenv("BROWSER", reachesCorvane);
        EXPECT_EQ(workspace.defaultBrowserCaveat(), std::nullopt) << reachesCorvane;
    }
    if (savedDesktop.isNull()) qunsetenv("XDG_CURRENT_DESKTOP"); else qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
    if (savedBrowser.isNull()) qunsetenv("BROWSER"); else qputenv("BROWSER", savedBrowser);
}

TEST_F(LinuxDesktopTest, RunningApplicationsComeFromProcAndDesktopEntries) {
    // Its Exec is this very test program, so the running test can be matched to an entry and gets
    // an id and a name from it.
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
    // This process among them, and only processes of this program (other test runs may be
    // going on): the shell that started it is not the app.
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const RunningApplication& a) { return a.pid == getpid(); }));
    // /proc/<pid>/exe links to the program a process really runs, which tells the test program
    // apart from a shell that merely has its path on the command line.
    for (const RunningApplication& app : all) {
        EXPECT_EQ(QFileInfo(u"/proc/%1/exe"_s.arg(app.pid)).symLinkTarget(),
                  QCoreApplication::applicationFilePath()) << app.pid;
    }
    // Far above the largest pid Linux gives out, so no process can have it.
    EXPECT_EQ(running.withPid(0x7ffffff0), std::nullopt);
}

TEST_F(LinuxDesktopTest, WithoutADisplayNoTitleIsRead) {
    LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    Platform& p = desktop.platform();
    EXPECT_FALSE(p.windows.canReadTitles());
    EXPECT_FALSE(p.windows.canReadTitlesAskingUser());
    // No window at all, not one with an empty title: callers can tell "unknown" from "untitled".
    EXPECT_EQ(p.windows.frontWindow(getpid()), std::nullopt);
    EXPECT_EQ(p.activation, nullptr) << "windows show in the task bar by themselves";
    // A missing file has a reason of its own, apart from one that exists but can't be read.
    EXPECT_EQ(p.fileSystem.readAll(path(u"missing"_s)).error().reason, FileReadError::Reason::notFound);
}

// Keys by their place: X key codes (evdev + 8) of the US layout's digits and letters.
TEST_F(LinuxDesktopTest, KeyPositionsFromXKeyCodes) {
    LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    KeyboardLayout& keys = desktop.platform().keyboardLayout;
    // Key A is evdev 30, so X reports 38. The digits run from 10 for "1" to 18 for "9", and "0"
    // comes last with 19, as on the keyboard. Return (36) and Escape (9) are real keys without a
    // position here; 0 lies below the offset of 8.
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
    // The session is passed in, so the platform doesn't have to open one from the environment.
    LinuxPlatform desktop(QCoreApplication::applicationFilePath(), false, std::make_unique<TitlelessSession>());
    EXPECT_EQ(desktop.platform().windows.frontWindow(getpid()), std::nullopt);
    EXPECT_FALSE(desktop.platform().runningApplications.activate(getpid()));

    // A fresh account: no settings at all, so every installed browser is on.
    InMemoryStorage storage;
    Application application(desktop.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
    // Names this process as the source of the link.
    application.openLinks({u"https://example.com/w"_s}, {getpid()});
    // Routing goes on in the event loop after `openLinks` has returned, so the loop has to be
    // turned until the prompt is there. With two profiles and no rule for the host, the user has
    // to choose.
    ASSERT_TRUE(turnEventLoopUntil([&] { return application.prompt().isOpen(); }));
    ASSERT_TRUE(application.prompt().model());
    EXPECT_EQ(application.prompt().model()->profiles().size(), 2);
    EXPECT_EQ(application.prompt().model()->sourceWindowTitle(), std::nullopt);

    // Handed straight to the prompt, so no window needs the keyboard focus. Return takes the first
    // profile, "Default", and without a modifier no new window is asked for.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_TRUE(application.prompt().handleKey(&enter));
    EXPECT_EQ(recordedArguments(recorded), (QStringList{u"--profile-directory=Default"_s, u"https://example.com/w"_s}));
}

// One reading of the XDG base folders for every file Corvane places: settings, mimeapps.list,
// autostart, desktop entries. A variable that is empty or relative counts as unset.
TEST_F(LinuxDesktopTest, XdgFoldersFollowTheBaseDirectoryRules) {
    EXPECT_EQ(LinuxPlatform::settingsFilePath(), path(u"config/corvane/com.nerlo.corvane.plist"_s));
    // The user's folder comes before the system's, which is what lets an entry there hide one of
    // the same name.
    EXPECT_EQ(DesktopEntry::searchFolders(), (QStringList{path(u"data/applications"_s), path(u"system/applications"_s)}));
    // With either value the folders fall back below HOME, and the data folders to /usr/local/share
    // and /usr/share. The same functions gave other paths a moment ago, so the variables are read
    // on each call and not remembered.
    for (const char* unusable : {"", "relative/ignored"}) {
        qputenv("XDG_CONFIG_HOME", unusable);
        qputenv("XDG_DATA_HOME", unusable);
        qputenv("XDG_DATA_DIRS", unusable);
        EXPECT_EQ(LinuxPlatform::settingsFilePath(), path(u"home/.config/corvane/com.nerlo.corvane.plist"_s));
        EXPECT_EQ(LinuxLoginItem(u"corvane"_s).entryPath(), path(u"home/.config/autostart/corvane.desktop"_s));
        EXPECT_EQ(LinuxWorkspace::mimeAppsFiles().first(), path(u"home/.config/mimeapps.list"_s));
        EXPECT_EQ(DesktopEntry::searchFolders(),
                  (QStringList{path(u"home/.local/share/applications"_s), u"/usr/local/share/applications"_s,
                               u"/usr/share/applications"_s}));
    }
}

TEST(ProcStat, ParsesTheFieldsAfterTheCommandName) {
    // The name holds spaces and brackets of its own, so the fields start behind the last ")". A
    // parser that stopped at the first would take "name)" for the state.
    const QByteArray line = "42 (a (weird) name) S 7 42 42 0 -1 4194560 1 0 0 0 0 0 0 0 20 0 1 0 12345 0 0";
    const auto stat = ProcStat::parse(42, line);
    ASSERT_TRUE(stat);
    // Counted from the state as field 1, the parent is field 2 and the start time field 20.
    EXPECT_EQ(stat->parent, 7);
    EXPECT_EQ(stat->startTime, 12345u);
    // Too few fields give nothing at all, not a result with zeros in it.
    EXPECT_EQ(ProcStat::parse(1, "1 (x) S"), std::nullopt);
    EXPECT_EQ(ProcStat::parse(1, "no parenthesis"), std::nullopt);
    // The real file, checked against what the kernel says through another call.
    EXPECT_EQ(ProcStat::read(getpid())->parent, getppid());
}

// What a Linux user sees in Settings is true there: Alt, not ⌥; no macOS or System Settings;
// without X access, no button that can do nothing.
TEST_F(LinuxDesktopTest, SettingsSpeakLinux) {
    installRecorder(u"google-chrome.desktop"_s, u"%U"_s);
    LinuxPlatform desktop(QCoreApplication::applicationFilePath(), false, std::make_unique<TitlelessSession>());
    InMemoryStorage storage;
    Application application(desktop.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
    // With one rule stored, the window is searched with content in it.
    application.store().setPinned({{u"example.com"_s, u"com.google.Chrome:Default"_s}});
    application.showSettingsWindow();
    SettingsWindow* window = application.settingsWindow();
    ASSERT_TRUE(window);
    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>())
        texts.append(label->text());
    // A label counts even while hidden. A button counts when it would show along with the window,
    // so one that is of no use here may exist as long as it stays hidden.
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(window))
            texts.append(button->text());
    }
    const QString all = texts.join(u'\n');
    for (const QString& foreign : {u"macOS"_s, u"System Settings"_s, u"⌥"_s, u"Grant…"_s, u"Allow Access"_s})
        EXPECT_FALSE(all.contains(foreign)) << foreign.toStdString();
    EXPECT_TRUE(all.contains(u"hold Alt while you click the link"_s)) << all.toStdString();
    // Taken from the platform's own conventions, so the wording can change there without a change
    // here.
    EXPECT_TRUE(all.contains(LinuxPlatform::conventions.titlesUnreadable));
    window->select(u"general"_s);
    // The picture goes beside the test program for a person to look at; what is checked is that it
    // could be written.
    EXPECT_TRUE(window->grab().save(QCoreApplication::applicationDirPath() + u"/settings-linux-general.png"_s));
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
    // Without `IsRelative`, unlike the file in the packaging test; the paths are still taken as
    // they stand for the profile IDs, as "b.banking" below shows.
    writeFile(u"home/.mozilla/firefox/profiles.ini"_s,
              "[Profile0]\nName=default-release\nPath=d.default-release\n"
              "[Profile1]\nName=Banking\nPath=b.banking\n");
    installRecorder(u"firefox.desktop"_s, u"%u"_s);

    LinuxPlatform desktop(QCoreApplication::applicationFilePath(), false, std::make_unique<TitlelessSession>());
    InMemoryStorage storage;
    Application application(desktop.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
    const QStringList expected{chromeBrowserID, BrowserProfile::braveBrowserID,
                               BrowserProfile::firefoxBrowserID};
    // Nothing is stored yet, so this is the default: every browser that was found, in the
    // registry's order.
    EXPECT_EQ(application.store().enabledBrowsers(), expected);
    application.profiles().refresh();
    application.showSettingsWindow();
    SettingsWindow* window = application.settingsWindow();
    ASSERT_TRUE(window);
    window->select(u"profiles"_s);
    // Lets events that are still waiting take effect before the widgets are looked through.
    QCoreApplication::processEvents();
    QStringList sections;
    for (const QCheckBox* toggle : window->findChildren<QCheckBox*>()) {
        // A section's check box carries its browser in the object name, "browser:" followed by the
        // id. That prefix is eight characters long, so `mid(8)` leaves the id; other check boxes
        // are passed over.
        if (toggle->objectName().startsWith(u"browser:"_s))
            sections.append(toggle->objectName().mid(8));
    }
    EXPECT_EQ(sections, expected);
    EXPECT_TRUE(window->grab().save(QCoreApplication::applicationDirPath() + u"/settings-linux-profiles.png"_s));

    const BrowserProfile banking{BrowserProfile::firefoxBrowserID, u"b.banking"_s, u"Banking"_s, std::nullopt};
    EXPECT_EQ(profileLabel(banking, application.store(), application.browsers()), u"Banking – Firefox"_s);
    // With Firefox the one browser left on, its name would tell the user nothing, so "Banking –
    // Firefox" shrinks to "Banking". The label is worked out from the store at each call.
    application.store().setEnabledBrowsers({BrowserProfile::firefoxBrowserID});
    EXPECT_EQ(profileLabel(banking, application.store(), application.browsers()), u"Banking"_s);
}

// The General tab against the real desktop: Make Default writes the user's mimeapps.list for
// http and https and the row turns to "Corvane ✓"; launch at login writes the autostart entry.
TEST_F(LinuxDesktopTest, GeneralTabChangesTheRealDesktop) {
    // The program needn't exist: it is written into entries here, and nothing starts it.
    LinuxPlatform desktop(u"/usr/bin/corvane"_s, false, std::make_unique<TitlelessSession>());
    InMemoryStorage storage;
    Store store(storage);
    GeneralSettings general(store, desktop.platform());
    general.refresh();
    EXPECT_FALSE(general.isDefaultBrowser());
    // No refresh follows, so `makeDefault` has to bring the shown state up to date itself.
    QCoro::waitFor(general.makeDefault());
    EXPECT_TRUE(general.isDefaultBrowser());
    QFile list(path(u"config/mimeapps.list"_s));
    // There was no mimeapps.list before, so opening it also proves that it was created, along with
    // its folder.
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(list.readAll());
    EXPECT_TRUE(text.contains(u"x-scheme-handler/http=corvane.desktop;"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"x-scheme-handler/https=corvane.desktop;"_s)) << text.toStdString();

    general.findChild<QCheckBox*>(u"launchAtLogin"_s)->click();
    EXPECT_TRUE(QFileInfo::exists(path(u"config/autostart/corvane.desktop"_s)));
    // Switching off removes the file; an entry left there but marked as disabled would fail the
    // check below.
    general.findChild<QCheckBox*>(u"launchAtLogin"_s)->click();
    EXPECT_FALSE(QFileInfo::exists(path(u"config/autostart/corvane.desktop"_s)));
}

TEST_F(LinuxDesktopTest, LoginItemIsAnAutostartEntry) {
    // A space in the path again, as this one ends up in an Exec line as well.
    LinuxLoginItem item(u"/opt/Cor vane/bin/corvane"_s);
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    const auto entry = DesktopEntry::read(item.entryPath(), u"corvane.desktop"_s);
    ASSERT_TRUE(entry);
    // Read back through the parser that launches use: a single argument, so the space was quoted
    // and nothing was added behind the path.
    EXPECT_EQ(DesktopEntry::splitExec(entry->exec), QStringList{u"/opt/Cor vane/bin/corvane"_s});
    ASSERT_TRUE(item.unregisterItem());
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
}

TEST(LinuxClock, KeepsCountingAndSleepsForReal) {
    LinuxClock clock;
    const auto before = clock.now();
    QCoro::waitFor(clock.sleep(30ms));
    // Five milliseconds less than the sleep asked for, since a timer may fire a little early.
    // There is no upper bound, as a busy machine may wake the test late.
    EXPECT_GE(clock.now() - before, 25ms);
}

namespace {

// A session that reads the title of every application's front window, as X11 does: here
// always `title`.
class TitledSession final : public DisplaySession {
public:
    // The title is fixed for the life of the session.
    explicit TitledSession(QString title) : windows_(std::move(title)) {}
    Windows& windows() override { return windows_; }
    bool activate(qint64) override { return false; }
    std::optional<bool> layoutIsLatin() const override { return true; }
    bool windowsCanBeTranslucent() const override { return true; }

private:
    class EveryFrontWindow final : public Windows {
    public:
        explicit EveryFrontWindow(QString title) : title_(std::move(title)) {}
        bool canReadTitles() const override { return true; }
        bool canReadTitlesAskingUser() override { return true; }
        // Answers for whatever pid it is asked about, without a look at real windows, so a title
        // can be read with no display.
        std::optional<FrontWindow> frontWindow(qint64 pid) override {
            return FrontWindow{pid, std::nullopt, title_};
        }

    private:
        QString title_;
    };

    // Handed out by reference from `windows()`, so it lives exactly as long as the session.
    EveryFrontWindow windows_;
};

// Keeps each message as the code logged it, then writes it on to the real log.
class KeepingLog final : public Log {
public:
    // Holds a reference, so the log it passes on to must outlive it.
    explicit KeepingLog(Log& next) : next_(next) {}
    void write(const LogMessage& message) override {
        // Stored before rendering, with the mark of each private argument still on it, so a test
        // can both render the message and look at its parts.
        messages.append(message);
        next_.write(message);
    }
    QList<LogMessage> messages;

private:
    Log& next_;
};

// Qt's own messages, kept while it lives, and passed on to the handler before it.
class KeptQtMessages {
public:
    // Qt takes a plain function here, with no room for an object, hence the static members. Just
    // one of these may live at a time: a second would store `keep` as its own predecessor and call
    // itself without end.
    KeptQtMessages() { previous_ = qInstallMessageHandler(&keep); }
    ~KeptQtMessages() { qInstallMessageHandler(previous_); }
    // Outlives the object, so a test can read it after Qt's handler is back; for the same reason
    // it has to be cleared before use.
    static inline QStringList messages;

private:
    static void keep(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        messages.append(text);
        if (previous_)
            previous_(type, context, text);
    }
    static inline QtMessageHandler previous_ = nullptr;
};

// The Linux desktop with a stand-in Chrome that keeps every launch (not only the last).
class HostileInputTest : public LinuxDesktopTest {
protected:
    void SetUp() override {
        // Has to come first: it makes the temporary root and points the variables there, and
        // `path` and `writeFile` build on that.
        LinuxDesktopTest::SetUp();
        writeFile(
            u"config/google-chrome/Local State"_s,
            R"({"profile":{"info_cache":{"Default":{"name":"Personal"},"Profile 3":{"name":"Work"}}}})");
        // Each launch ends up in a file of its own: the arguments are written under the shell's
        // pid, then moved onto a fresh name from mktemp. Launches that overlap therefore can't
        // overwrite one another, and the temporary name doesn't match the pattern `launches` looks
        // for.
        writeFile(u"bin/chrome"_s,
                  "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.tmp.$$\" && mv \"$0.tmp.$$\" \"$(mktemp "
                  "\"$0.launch.XXXXXX\")\"\n",
                  true);
        writeFile(u"data/applications/google-chrome.desktop"_s,
                  (u"[Desktop Entry]\nType=Application\nName=Google Chrome\nExec="_s +
                   path(u"bin/chrome"_s) + u" %U\n"_s)
                      .toUtf8());
    }

    // Every launch so far, each its argument list.
    QList<QStringList> launches() const {
        // Sorted by file name, whose ending is random, so the order says nothing about which
        // launch came first. A name that mktemp has made but the script hasn't filled yet reads as
        // an empty argument list.
        QList<QStringList> all;
        for (const QFileInfo& file :
             QDir(path(u"bin"_s)).entryInfoList({u"chrome.launch.*"_s}, QDir::Files, QDir::Name)) {
            QFile in(file.filePath());
            if (!in.open(QIODevice::ReadOnly))
                continue;
            QStringList args = QString::fromUtf8(in.readAll()).split(QChar(0));
            args.removeLast();
            all.append(args);
        }
        return all;
    }
    // Waits (really) until a launch with `arguments` was kept, then a little longer for any
    // launch started before it.
    bool launchedWith(const QStringList& arguments) {
        if (!turnEventLoopUntil([&] { return launches().contains(arguments); }))
            return false;
        // 300 ms more with the event loop turning, so that a launch too many has time to show up
        // before a test compares the whole list.
        QElapsedTimer settle;
        settle.start();
        turnEventLoopUntil([&] { return settle.elapsed() > 300; });
        return true;
    }
};

} // namespace

// A message sent straight to the instance's socket, past the `corvane` program's own rules,
// may carry anything: what is no absolute link is dropped there and reaches no browser, even
// with a rule for its host; the link in the same message opens by its rule.
TEST_F(HostileInputTest, TextThatIsNoLinkOverTheHandOffReachesNoBrowser) {
    LinuxPlatform desktop(QCoreApplication::applicationFilePath(), false,
                          std::make_unique<TitlelessSession>());
    InMemoryStorage storage;
    Application application(desktop.platform(), storage,
                            {.translucentWindows = true, .showTrayIcon = false});
    application.store().setPinned({{u"example.com"_s, u"com.google.Chrome:Profile 3"_s}});
    // The socket lies in the temporary tree, so an instance that is really running isn't reached.
    LinkServer server(path(u"links"_s));
    ASSERT_EQ(server.listen(), LinkServer::Listen::Listening) << server.errorString().toStdString();
    application.listen(server);

    const std::vector<std::string> notLinks{"--foo=bar",
                                            "-foo",
                                            "file-less",
                                            "relative/path",
                                            "--user-data-dir=/tmp/x",
                                            "www.example.com/no-scheme"};
    const std::string socket = path(u"links"_s).toStdString();
    // `handOff` returns with a result that depends on the instance, and the instance works in this
    // thread's event loop. Called from here, it would keep the loop from turning, so it runs on a
    // thread of its own.
    auto sent = std::async(std::launch::async, [&] {
        std::vector<handoff::HandoffResult> results;
        // First each text alone, then all of them in one message with a real link at the end: what
        // is dropped must not take the link down with it.
        for (const std::string& text : notLinks)
            results.push_back(handoff::handOff(socket, {{text}, "", {}}));
        std::vector<std::string> all = notLinks;
        all.push_back("https://www.example.com/after");
        results.push_back(handoff::handOff(socket, {all, "", {}}));
        return results;
    });
    // A wait of zero just asks whether the thread is done, so the loop can go on serving the
    // socket between two checks.
    ASSERT_TRUE(
        turnEventLoopUntil([&] { return sent.wait_for(0ms) == std::future_status::ready; }));
    // Delivered even where a message held no link at all: the outcome is about the message getting
    // there, and the texts are sorted out afterwards.
    for (const handoff::HandoffResult& result : sent.get())
        EXPECT_EQ(result.outcome, handoff::HandoffOutcome::Delivered) << result.error;

    const QStringList byRule{u"--profile-directory=Profile 3"_s,
                             u"https://www.example.com/after"_s};
    ASSERT_TRUE(launchedWith(byRule)) << launches().size() << " launches";
    // Seven messages, one launch.
    EXPECT_EQ(launches(), QList<QStringList>{byRule});
    EXPECT_FALSE(application.prompt().isOpen());
}

// A source window's title and the links themselves never reach the log in the clear: through
// the real log of the Linux desktop, by rule and through the prompt. The title is logged, as
// a private argument, so the redaction is what keeps it out.
TEST_F(HostileInputTest, WindowTitlesAndLinksStayOutOfTheLog) {
    // An odd text that nothing else would print, so wherever it turns up it came from the title or
    // a link.
    const QString marker = u"m4rk3r-7f3a"_s;
    // This test program is the application the links come from.
    writeFile(u"data/applications/platform-tests.desktop"_s,
              (u"[Desktop Entry]\nType=Application\nName=Platform Tests\nExec="_s +
               QCoreApplication::applicationFilePath() + u"\n"_s)
                  .toUtf8());
    LinuxPlatform desktop(QCoreApplication::applicationFilePath(), false,
                          std::make_unique<TitledSession>(u"Budget "_s + marker + u" — Mail"_s));
    Platform& real = desktop.platform();
    KeepingLog log(real.log);
    // The real Linux platform with the log alone exchanged. Its parts still belong to `desktop`,
    // which, like `log`, has to outlive the application.
    Platform platform{.windows = real.windows,
                      .workspace = real.workspace,
                      .runningApplications = real.runningApplications,
                      .eventState = real.eventState,
                      .keyboardLayout = real.keyboardLayout,
                      .loginItem = real.loginItem,
                      .log = log,
                      .clock = real.clock,
                      .fileSystem = real.fileSystem,
                      .conventions = real.conventions,
                      .activation = real.activation};
    const QString ruleLink = u"https://rule.example/doc?token="_s + marker;
    const QString promptLink = u"https://prompt.example/doc?token="_s + marker;
    // The list is static and may hold messages from before.
    KeptQtMessages::messages.clear();
    // Begins before the application exists, so what it writes while starting is caught too.
    testing::internal::CaptureStderr();
    {
        // Made first in this block and so destroyed last: it still hears what Qt says while the
        // application is taken down. The block has to end before the captured text is read.
        KeptQtMessages qtMessages;
        InMemoryStorage storage;
        Application application(platform, storage,
                                {.translucentWindows = true, .showTrayIcon = false});
        // Gives the first link a rule and leaves the second without one, so one run covers both
        // ways to a browser.
        application.store().setPinned({{u"rule.example"_s, u"com.google.Chrome:Profile 3"_s}});

        application.openLinks({ruleLink}, {getpid()});
        EXPECT_TRUE(launchedWith({u"--profile-directory=Profile 3"_s, ruleLink}));
        application.openLinks({promptLink}, {getpid()});
        // Doesn't assert: leaving the test here would skip the call that ends the capture of
        // stderr.
        EXPECT_TRUE(turnEventLoopUntil([&] { return application.prompt().isOpen(); }));
        if (application.prompt().isOpen()) {
            // Shows that the title really was read, so there is something that could have leaked.
            EXPECT_EQ(application.prompt().model()->sourceWindowTitle(),
                      u"Budget "_s + marker + u" — Mail"_s);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            EXPECT_TRUE(application.prompt().handleKey(&enter));
            EXPECT_TRUE(launchedWith({u"--profile-directory=Default"_s, promptLink}));
        }
    }
    const QString written = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());

    bool titleGivenPrivately = false;
    for (const LogMessage& message : log.messages) {
        // The rendering without private texts must be free of the marker, in whichever argument it
        // was passed.
        EXPECT_FALSE(message.render(false).contains(marker)) << message.render(false).toStdString();
        // `|=` keeps a hit once it is found; one private argument with the marker, in whatever
        // message, is enough.
        for (const LogArgument& argument : message.arguments)
            titleGivenPrivately |= argument.text.contains(marker) && argument.isPrivate;
    }
    // The checks above would also pass if nothing with the marker had been logged at all; this one
    // rules that out.
    EXPECT_TRUE(titleGivenPrivately) << "the test reads no title, or the title is not logged";
    EXPECT_FALSE(written.contains(marker)) << written.toStdString();
    // Looks at what Qt was given to print, whether or not the handler before it wrote that to
    // stderr.
    for (const QString& text : KeptQtMessages::messages)
        EXPECT_FALSE(text.contains(marker)) << text.toStdString();
}
