// Desktop entries (their Exec fields split without a shell, found by id), the XDG base folders and /proc.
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
#include "platform/linux/FlatpakApp.h"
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

// A program stands in an Exec line as it is only when nothing in it needs quoting; the rest is
// quoted, and reads back whole.
TEST(DesktopEntry, ExecProgramIsQuotedOnlyWhereTheRulesAskIt) {
    const struct {
        QString program;
        bool plain;
    } cases[] = {
        {u"/usr/bin/corvane"_s, true},
        {u"/home/ann/.local/opt/corvane-2.0/bin/corvane"_s, true},
        {u"/opt/Cor vane/corvane"_s, false},
        {u"/opt/corvane's/corvane"_s, false},
        {u"/opt/100%/corvane"_s, false},
        {u"/opt/$HOME/corvane"_s, false},
        {u"/opt/zürich/corvane"_s, false},
        {u""_s, false},
    };
    for (const auto& c : cases) {
        const QString exec = DesktopEntry::execProgram(c.program);
        EXPECT_EQ(exec == c.program, c.plain) << c.program.toStdString();
        if (c.program.isEmpty())
            continue;
        QTemporaryDir dir;
        QFile file(dir.filePath(u"x.desktop"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((u"[Desktop Entry]\nType=Application\nName=X\nExec="_s + exec + u" %U\n"_s).toUtf8());
        file.close();
        const auto entry = DesktopEntry::read(file.fileName(), u"x.desktop"_s);
        ASSERT_TRUE(entry);
        const QList<QStringList> expected{{c.program, u"https://a.example/"_s}};
        EXPECT_EQ(entry->commandLines({u"https://a.example/"_s}, {}), expected) << c.program.toStdString();
    }
}

// An entry's own fields are read past translations, comments, other groups and CRLF line ends;
// a translated key never stands for the key itself.
TEST(DesktopEntry, FieldsAreReadPastTranslationsAndLineEnds) {
    const struct {
        const char* text;
        const char* name;
        const char* exec;
        const char* privateExec;
    } cases[] = {
        {"[Desktop Entry]\nName[de]=Netz\nType=Application\nName=Web\nName[fr]=Toile\nExec[de]=no\n"
         "Exec=web %U\nIcon=web\n",
         "Web", "web %U", ""},
        {"[Desktop Entry]\r\nType=Application\r\nName=Web\r\nExec=web\\s--x %U\r\n"
         "Actions=new-private-window;\r\n\r\n[Desktop Action new-private-window]\r\n"
         "Name[de]=Privat\r\nName=Private\r\nExec=web --incognito %U\r\n",
         "Web", "web --x %U", "web --incognito %U"},
        // Keys of another group, or before any group, are not the entry's.
        {"Name=Before\n# Name=Comment\n[Other]\nName=Other\n[Desktop Entry]\n  Type = Application \n"
         "Name=Web\nExec=web\n[Desktop Action x]\nExec=other\n",
         "Web", "web", ""},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"x.desktop"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        file.close();
        const auto entry = DesktopEntry::read(file.fileName(), u"x.desktop"_s);
        ASSERT_TRUE(entry) << c.text;
        EXPECT_EQ(entry->name, QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(entry->exec, QString::fromUtf8(c.exec)) << c.text;
        EXPECT_EQ(entry->privateWindowExec, QString::fromUtf8(c.privateExec)) << c.text;
    }
}

TEST(DesktopEntry, ExecIsSplitAndExpandedWithoutAShell) {
    const struct {
        const char* exec;
        QStringList urls;
        QList<QStringList> expected;
    } cases[] = {
        {"/usr/bin/browser %U", {u"https://a/"_s, u"https://b/"_s},
         {{u"/usr/bin/browser"_s, u"https://a/"_s, u"https://b/"_s}}},
        // One process per link when the entry takes a single one.
        {"browser --x %u", {u"https://a/"_s, u"https://b/"_s},
         {{u"browser"_s, u"--x"_s, u"https://a/"_s}, {u"browser"_s, u"--x"_s, u"https://b/"_s}}},
        // The first link code takes the links; a later one gets nothing, so none opens twice.
        {"browser %u %u", {u"https://a/"_s}, {{u"browser"_s, u"https://a/"_s}}},
        {"browser %U %u %U", {u"https://a/"_s, u"https://b/"_s},
         {{u"browser"_s, u"https://a/"_s, u"https://b/"_s}}},
        {"browser %f %U", {u"https://a/"_s, u"https://b/"_s},
         {{u"browser"_s, u"https://a/"_s}, {u"browser"_s, u"https://b/"_s}}},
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
        DesktopEntry entry;
        entry.exec = QString::fromUtf8(c.exec);
        entry.icon = u"app-icon"_s;
        entry.name = u"App"_s;
        entry.path = u"/x/app.desktop"_s;
        EXPECT_EQ(entry.commandLines(c.urls, {}), c.expected) << c.exec;
    }
    EXPECT_EQ(DesktopEntry::splitExec(u"\"unterminated"_s), std::nullopt);
}

// Our switches (a profile, a new window) reach the browser: before its links, and outside a
// Flatpak's forwarded "@@u … @@" section, where flatpak itself would take them for links.
TEST(DesktopEntry, LaunchArgumentsGoBeforeTheLinks) {
    const QStringList extra{u"--profile-directory=Profile 1"_s, u"--new-window"_s};
    const QString link = u"https://a.example/"_s;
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
        EXPECT_EQ(entry.commandLines({link}, extra), QList<QStringList>{c.expected}) << c.exec;
    }
}

TEST_F(LinuxDesktopTest, DesktopEntriesAreFoundByIdAndHiddenOnesHide) {
    LinuxWorkspace workspace;
    EXPECT_EQ(workspace.applicationLocation(u"chromium.desktop"_s), std::nullopt);
    installRecorder(u"chromium.desktop"_s, u"%U"_s);
    EXPECT_EQ(workspace.applicationLocation(u"chromium.desktop"_s), path(u"data/applications/chromium.desktop"_s));
    EXPECT_EQ(workspace.applicationLocation(u"chromium"_s), path(u"data/applications/chromium.desktop"_s));
    // Mac bundle ids name nothing here.
    EXPECT_EQ(workspace.applicationLocation(u"com.google.Chrome"_s), std::nullopt);
    // A hidden entry in the user's folder hides the system's.
    writeFile(u"system/applications/other.desktop"_s, "[Desktop Entry]\nType=Application\nName=O\nExec=o\n");
    EXPECT_TRUE(workspace.applicationLocation(u"other.desktop"_s));
    writeFile(u"data/applications/other.desktop"_s, "[Desktop Entry]\nType=Application\nName=O\nHidden=true\n");
    EXPECT_EQ(workspace.applicationLocation(u"other.desktop"_s), std::nullopt);
}

// One reading of the XDG base folders for every file Corvane places: settings, mimeapps.list,
// autostart, desktop entries. A variable that is empty or relative counts as unset.
TEST_F(LinuxDesktopTest, XdgFoldersFollowTheBaseDirectoryRules) {
    EXPECT_EQ(LinuxPlatform::settingsFilePath(), path(u"config/corvane/com.nerlo.corvane.plist"_s));
    EXPECT_EQ(DesktopEntry::searchFolders(), (QStringList{path(u"data/applications"_s), path(u"system/applications"_s)}));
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
    const QByteArray line = "42 (a (weird) name) S 7 42 42 0 -1 4194560 1 0 0 0 0 0 0 0 20 0 1 0 12345 0 0";
    const auto stat = ProcStat::parse(42, line);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->parent, 7);
    EXPECT_EQ(stat->startTime, 12345u);
    EXPECT_EQ(ProcStat::parse(1, "1 (x) S"), std::nullopt);
    EXPECT_EQ(ProcStat::parse(1, "no parenthesis"), std::nullopt);
    EXPECT_EQ(ProcStat::read(getpid())->parent, getppid());
}

// A Flatpak app is known by the id its sandbox or its cgroup names; anything else there (a
// hostile or broken file) names no app.
TEST(FlatpakApp, TheIdComesFromTheSandboxOrTheCgroup) {
    struct Case {
        const char* text;
        std::optional<QString> id;
    };
    const Case infos[] = {
        {"[Application]\nname=org.mozilla.Thunderbird\nruntime=runtime/org.gnome.Platform\n", u"org.mozilla.Thunderbird"_s},
        {"[Instance]\nname=other.Thing\n[Application]\nname = com.slack.Slack\n", u"com.slack.Slack"_s},
        {"[Runtime]\nname=org.gnome.Platform\n", std::nullopt},
        {"[Application]\nname=../../etc/passwd\n", std::nullopt},
        {"[Application]\nname=Thunderbird\n", std::nullopt},
        {"[Application]\nname=org.example.a b\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : infos)
        EXPECT_EQ(flatpakAppIDFromInfo(c.text), c.id) << c.text;
    const Case cgroups[] = {
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.mozilla.Thunderbird-2345.scope\n",
         u"org.mozilla.Thunderbird"_s},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox-2345.scope\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
        {"0::/app-flatpak-..-1.scope\n", std::nullopt},
    };
    for (const Case& c : cgroups)
        EXPECT_EQ(flatpakAppIDFromCgroup(c.text), c.id) << c.text;
    // This test runs in no sandbox.
    EXPECT_EQ(flatpakAppID(getpid()), std::nullopt);
}
