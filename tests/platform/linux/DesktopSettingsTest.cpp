// What Settings changes on the real desktop: the default browser (mimeapps.list), the login item (autostart), and the words it uses there.
#include "LinuxDesktopFixture.h"
#include "Screenshot.h"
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
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::linux_desktop;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

TEST_F(LinuxDesktopTest, DefaultHandlerRoundTripThroughMimeappsList) {
    LinuxWorkspace workspace;
    installRecorder(u"chromium.desktop"_s, u"%U"_s);
    writeFile(u"config/mimeapps.list"_s, "[Added Associations]\ntext/html=chromium.desktop;\n\n[Default Applications]\nx-scheme-handler/https=gone.desktop;chromium.desktop;\n");
    const QUrl probe(u"https://example.com/"_s);
    EXPECT_EQ(workspace.applicationToOpen(probe), u"chromium.desktop"_s);
    ASSERT_TRUE(QCoro::waitFor(workspace.setDefaultApplication(workspace.mainApplicationLocation(), u"https"_s)));
    ASSERT_TRUE(QCoro::waitFor(workspace.setDefaultApplication(workspace.mainApplicationLocation(), u"http"_s)));
    EXPECT_EQ(workspace.applicationToOpen(probe), workspace.mainApplicationID());
    EXPECT_EQ(workspace.applicationToOpen(QUrl(u"http://example.com/"_s)), workspace.mainApplicationID());
    QFile list(path(u"config/mimeapps.list"_s));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(list.readAll());
    EXPECT_TRUE(text.contains(u"text/html=chromium.desktop;"_s)) << text.toStdString();
    EXPECT_EQ(text.count(u"x-scheme-handler/https="_s), 1);
}

// Making Corvane the default installs its entry when there is none (a default nobody can start
// is no default), and the check follows the whole cascade, the desktop's own list first.
TEST_F(LinuxDesktopTest, MakingCorvaneTheDefaultIsTrueToTheCascade) {
    const QByteArray savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    const QByteArray savedBrowser = qgetenv("BROWSER");
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    qunsetenv("BROWSER");
    LinuxWorkspace workspace(u"/opt/Cor vane/corvane"_s);
    const QUrl probe(u"https://example.com/"_s);
    installRecorder(u"firefox.desktop"_s, u"%u"_s);
    writeFile(u"config/mimeapps.list"_s, "[Default Applications]\nx-scheme-handler/https=corvane.desktop;\n");
    EXPECT_EQ(workspace.applicationToOpen(probe), std::nullopt) << "named, but not installed";

    ASSERT_TRUE(QCoro::waitFor(workspace.setDefaultApplication(workspace.mainApplicationLocation(), u"https"_s)));
    const auto entry = DesktopEntry::find(u"corvane.desktop"_s);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->path, path(u"data/applications/corvane.desktop"_s));
    // The program's folder needs quoting, so the entry names a link to it that doesn't.
    const QString link = path(u"data/corvane/bin/corvane"_s);
    const QList<QStringList> expected{{link, u"https://a.example/"_s}};
    EXPECT_EQ(entry->commandLines({u"https://a.example/"_s}, {}), expected);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), u"/opt/Cor vane/corvane"_s);
    EXPECT_EQ(workspace.applicationToOpen(probe), u"corvane.desktop"_s);
    EXPECT_EQ(workspace.defaultBrowserCaveat(), std::nullopt);
    // The entry names Corvane's own icon, installed for the user where no package put it.
    EXPECT_EQ(entry->icon, u"corvane"_s);
    QFile icon(path(u"data/icons/hicolor/scalable/apps/corvane.svg"_s));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_TRUE(icon.readAll().contains("<svg"));

    // The desktop's own list wins over the common one.
    writeFile(u"config/gnome-mimeapps.list"_s, "[Default Applications]\nx-scheme-handler/https=firefox.desktop;\n");
    EXPECT_EQ(workspace.applicationToOpen(probe), u"firefox.desktop"_s);

    qputenv("BROWSER", "firefox:lynx");
    EXPECT_TRUE(workspace.defaultBrowserCaveat()->contains(u"“firefox”"_s));
    for (const char* reachesCorvane : {"xdg-open", "/usr/bin/xdg-open:lynx", "/opt/corvane/bin/corvane"}) {
        qputenv("BROWSER", reachesCorvane);
        EXPECT_EQ(workspace.defaultBrowserCaveat(), std::nullopt) << reachesCorvane;
    }
    if (savedDesktop.isNull()) qunsetenv("XDG_CURRENT_DESKTOP"); else qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
    if (savedBrowser.isNull()) qunsetenv("BROWSER"); else qputenv("BROWSER", savedBrowser);
}

// Make Default edits the user's mimeapps.list rather than rewriting it: Corvane first for the
// scheme, the handlers the user had kept after it as fallbacks, and every other byte (CRLF line
// ends, bytes that are no UTF-8, comments, trailing blank lines, other groups) as it was.
TEST_F(LinuxDesktopTest, MakeDefaultChangesOnlyItsOwnLineOfMimeappsList) {
    const QString file = path(u"config/mimeapps.list"_s);
    const struct {
        const char* name;
        std::optional<QByteArray> before;
        QByteArray after;
    } cases[] = {
        {"no file yet", std::nullopt,
         "[Default Applications]\nx-scheme-handler/https=corvane.desktop;\n"},
        {"CRLF, a stray byte, blank lines at the end, fallbacks",
         "[Added Associations]\r\ntext/html=firefox.desktop;\r\n\r\n[Default Applications]\r\n"
         "image/png=eog.desktop;\r\nx-scheme-handler/https=firefox.desktop;chromium.desktop;\r\n"
         "# caf\xe9\r\n\r\n\r\n",
         "[Added Associations]\r\ntext/html=firefox.desktop;\r\n\r\n[Default Applications]\r\n"
         "image/png=eog.desktop;\r\nx-scheme-handler/https=corvane.desktop;firefox.desktop;chromium.desktop;\r\n"
         "# caf\xe9\r\n\r\n\r\n"},
        {"the group without the scheme, CRLF",
         "[Default Applications]\r\nimage/png=eog.desktop;\r\n",
         "[Default Applications]\r\nx-scheme-handler/https=corvane.desktop;\r\nimage/png=eog.desktop;\r\n"},
        {"no group, no newline at the end", "[Added Associations]\nfoo/bar=x.desktop;",
         "[Added Associations]\nfoo/bar=x.desktop;\n\n[Default Applications]\nx-scheme-handler/https=corvane.desktop;\n"},
        {"Corvane already among the handlers",
         "[Default Applications]\nx-scheme-handler/https = firefox.desktop;corvane.desktop;\n",
         "[Default Applications]\nx-scheme-handler/https=corvane.desktop;firefox.desktop;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        if (c.before)
            writeFile(u"config/mimeapps.list"_s, *c.before);
        ASSERT_TRUE(LinuxWorkspace::writeDefault(file, u"x-scheme-handler/https"_s, u"corvane.desktop"_s));
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), c.after);
    }
}

// What is no regular file, or can't be read, is left as it is and the error says so; a FIFO in
// its place never holds Corvane up.
TEST_F(LinuxDesktopTest, MakeDefaultLeavesAFileItCantReadAlone) {
    const QString file = path(u"config/mimeapps.list"_s);
    ASSERT_TRUE(QDir().mkpath(path(u"config"_s)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    const auto fifo = LinuxWorkspace::writeDefault(file, u"x-scheme-handler/https"_s, u"corvane.desktop"_s);
    ASSERT_FALSE(fifo);
    EXPECT_TRUE(fifo.error().description.contains(file)) << fifo.error().description.toStdString();
    EXPECT_FALSE(QFileInfo(file).isFile()) << "the FIFO stays";
    LinuxWorkspace workspace(path(u"bin/corvane"_s));
    const QByteArray savedBrowser = qgetenv("BROWSER");
    qunsetenv("BROWSER");
    ASSERT_TRUE(workspace.defaultBrowserCaveat());
    EXPECT_TRUE(workspace.defaultBrowserCaveat()->contains(u"isn’t a regular file"_s));
    if (!savedBrowser.isNull())
        qputenv("BROWSER", savedBrowser);
    QFile::remove(file);

    if (::geteuid() != 0) {  // root reads anything
        writeFile(u"config/mimeapps.list"_s, "[Default Applications]\nx-scheme-handler/https=firefox.desktop;\n");
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::WriteOwner));
        EXPECT_FALSE(LinuxWorkspace::writeDefault(file, u"x-scheme-handler/https"_s, u"corvane.desktop"_s));
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "[Default Applications]\nx-scheme-handler/https=firefox.desktop;\n");
    }
}

// On GNOME the user's gnome-mimeapps.list outranks mimeapps.list: where it names Firefox for
// https, Make Default puts Corvane before it there too, so the desktop really sends links.
TEST_F(LinuxDesktopTest, MakeDefaultWinsOverTheDesktopsOwnList) {
    const QByteArray savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    installRecorder(u"firefox.desktop"_s, u"%u"_s);
    writeFile(u"config/gnome-mimeapps.list"_s, "[Default Applications]\nx-scheme-handler/https=firefox.desktop;\n");
    LinuxWorkspace workspace(path(u"bin/corvane"_s));
    const QUrl probe(u"https://example.com/"_s);
    EXPECT_EQ(workspace.applicationToOpen(probe), u"firefox.desktop"_s);
    ASSERT_TRUE(QCoro::waitFor(workspace.setDefaultApplication(workspace.mainApplicationLocation(), u"https"_s)));
    EXPECT_EQ(workspace.applicationToOpen(probe), u"corvane.desktop"_s);
    QFile gnome(path(u"config/gnome-mimeapps.list"_s));
    ASSERT_TRUE(gnome.open(QIODevice::ReadOnly));
    EXPECT_EQ(gnome.readAll(), "[Default Applications]\nx-scheme-handler/https=corvane.desktop;firefox.desktop;\n");
    if (savedDesktop.isNull()) qunsetenv("XDG_CURRENT_DESKTOP"); else qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
}

// Links reach Corvane the ways the desktop sends them: xdg-open's generic path (openbox, i3,
// LXQt and others without their own opener), which takes the Exec line's first word as it is,
// quotes and all; GNOME's, which hands over to GLib; and GLib itself (gio open, GTK apps). Each
// with Corvane's program in a plain folder and in one whose name needs quoting. The real
// xdg-open and gio run here, against the entry and the mimeapps.list Make Default wrote.
TEST_F(LinuxDesktopTest, LinksReachCorvaneThroughXdgOpenAndGio) {
    const QString xdgOpen = QStandardPaths::findExecutable(u"xdg-open"_s);
    const QString gio = QStandardPaths::findExecutable(u"gio"_s);
    ASSERT_FALSE(xdgOpen.isEmpty()) << "xdg-utils is not installed";
    ASSERT_FALSE(gio.isEmpty()) << "gio (libglib2.0-bin) is not installed";
    const QString record = path(u"record"_s);
    for (const QString& folder : {u"bin"_s, u"Cor vane’s build (2)"_s}) {
        SCOPED_TRACE(folder.toStdString());
        const QString program = path(folder + u"/corvane"_s);
        // Written aside and moved in place, so the file is never seen half written.
        writeFile(folder + u"/corvane"_s,
                  "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + record.toUtf8() + ".tmp' && mv '" +
                      record.toUtf8() + ".tmp' '" + record.toUtf8() + "'\n",
                  true);
        LinuxWorkspace workspace(program);
        for (const QString& scheme : {u"http"_s, u"https"_s})
            ASSERT_TRUE(QCoro::waitFor(workspace.setDefaultApplication(workspace.mainApplicationLocation(), scheme)));

        const struct {
            const char* name;
            QString program;
            QStringList arguments;
            QString desktop;  // XDG_CURRENT_DESKTOP; empty: unset
        } launchers[] = {
            {"xdg-open, no desktop named", xdgOpen, {}, {}},
            {"xdg-open on LXQt", xdgOpen, {}, u"LXQt"_s},
            {"xdg-open on GNOME", xdgOpen, {}, u"GNOME"_s},
            {"gio open", gio, {u"open"_s}, {}},
        };
        for (const auto& launcher : launchers) {
            SCOPED_TRACE(launcher.name);
            QFile::remove(record);
            const QString link = u"https://example.com/a?b=1&c=%22d%22"_s;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(u"DISPLAY"_s, u":0"_s);  // xdg-open opens links only "with a display"
            environment.remove(u"BROWSER"_s);
            environment.remove(u"XDG_CURRENT_DESKTOP"_s);
            environment.remove(u"DESKTOP_SESSION"_s);
            if (!launcher.desktop.isEmpty())
                environment.insert(u"XDG_CURRENT_DESKTOP"_s, launcher.desktop);
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(launcher.program, launcher.arguments + QStringList{link});
            ASSERT_TRUE(process.waitForFinished(20'000));
            EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
            EXPECT_EQ(recordedArguments(record), QStringList{link});
        }
    }
}

// What a Linux user sees in Settings is true there: Alt, not ⌥; no macOS or System Settings;
// without X access, no button that can do nothing.
TEST_F(LinuxDesktopTest, SettingsSpeakLinux) {
    installRecorder(u"google-chrome.desktop"_s, u"%U"_s);
    LinuxPlatform desktop(QCoreApplication::applicationFilePath(), false, std::make_unique<TitlelessSession>());
    InMemoryStorage storage;
    Application application(desktop.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
    application.store().setPinned({{u"example.com"_s, u"com.google.Chrome:Default"_s}});
    application.showSettingsWindow();
    SettingsWindow* window = application.settingsWindow();
    ASSERT_TRUE(window);
    // Named for the task bar, whichever tab is open.
    EXPECT_EQ(window->windowTitle(), u"Corvane Settings"_s);
    window->select(u"rules"_s);
    EXPECT_EQ(window->windowTitle(), u"Corvane Settings"_s);
    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>())
        texts.append(label->text());
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(window))
            texts.append(button->text());
    }
    const QString all = texts.join(u'\n');
    for (const QString& foreign : {u"macOS"_s, u"System Settings"_s, u"⌥"_s, u"Grant…"_s, u"Allow Access"_s})
        EXPECT_FALSE(all.contains(foreign)) << foreign.toStdString();
    EXPECT_TRUE(all.contains(u"hold Alt while you click the link"_s)) << all.toStdString();
    EXPECT_TRUE(all.contains(LinuxPlatform::conventions.titlesUnreadable));
    window->select(u"general"_s);
    saveScreenshot(*window, u"settings-linux-general.png"_s);
}

// The General tab against the real desktop: Make Default writes the user's mimeapps.list for
// http and https and the row turns to "Corvane ✓"; launch at login writes the autostart entry.
TEST_F(LinuxDesktopTest, GeneralTabChangesTheRealDesktop) {
    writeFile(u"bin/corvane"_s, "#!/bin/sh\n", true);
    LinuxPlatform desktop(path(u"bin/corvane"_s), false, std::make_unique<TitlelessSession>());
    InMemoryStorage storage;
    Store store(storage);
    GeneralSettings general(store, desktop.platform());
    general.resize(520, 500);
    general.show();
    general.refresh();
    EXPECT_FALSE(general.isDefaultBrowser());
    // Nothing below the row moves when its button turns into the tick.
    const auto* launchAtLogin = general.findChild<QCheckBox*>(u"launchAtLogin"_s);
    QCoreApplication::sendPostedEvents();
    const int before = launchAtLogin->mapTo(&general, QPoint()).y();
    QCoro::waitFor(general.makeDefault());
    EXPECT_TRUE(general.isDefaultBrowser());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(launchAtLogin->mapTo(&general, QPoint()).y(), before);
    QFile list(path(u"config/mimeapps.list"_s));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(list.readAll());
    EXPECT_TRUE(text.contains(u"x-scheme-handler/http=corvane.desktop;"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"x-scheme-handler/https=corvane.desktop;"_s)) << text.toStdString();

    general.findChild<QCheckBox*>(u"launchAtLogin"_s)->click();
    EXPECT_TRUE(QFileInfo::exists(path(u"config/autostart/corvane.desktop"_s)));
    general.findChild<QCheckBox*>(u"launchAtLogin"_s)->click();
    EXPECT_FALSE(QFileInfo::exists(path(u"config/autostart/corvane.desktop"_s)));
}

// An entry of Corvane's that names a program since gone (a build folder moved, an old build's
// entry over an installed copy's) takes links nowhere: the tab says so instead of a tick, and
// Repair points the entry at this copy. The real xdg-open shows the before and the after.
TEST_F(LinuxDesktopTest, AStaleEntryIsNoDefaultUntilRepaired) {
    const QString xdgOpen = QStandardPaths::findExecutable(u"xdg-open"_s);
    ASSERT_FALSE(xdgOpen.isEmpty()) << "xdg-utils is not installed";
    const QString record = path(u"record"_s);
    // Written aside and moved in place, so the file is never seen half written.
    writeFile(u"bin/corvane"_s, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + record.toUtf8() + ".tmp' && mv '" +
                                    record.toUtf8() + ".tmp' '" + record.toUtf8() + "'\n",
              true);
    writeFile(u"data/applications/corvane.desktop"_s,
              "[Desktop Entry]\nType=Application\nName=Corvane\nExec=" +
                  path(u"old-build/corvane"_s).toUtf8() + " %U\nMimeType=x-scheme-handler/https;\n");
    writeFile(u"config/mimeapps.list"_s,
              "[Default Applications]\nx-scheme-handler/http=corvane.desktop;\n"
              "x-scheme-handler/https=corvane.desktop;\n");
    const auto xdgOpens = [&](const QString& link) {
        QFile::remove(record);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DISPLAY"_s, u":0"_s);
        for (const QString& name : {u"BROWSER"_s, u"XDG_CURRENT_DESKTOP"_s, u"DESKTOP_SESSION"_s})
            environment.remove(name);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(xdgOpen, {link});
        process.waitForFinished(20'000);
        return process.exitCode() == 0 && recordedArguments(record) == QStringList{link};
    };
    EXPECT_FALSE(xdgOpens(u"https://example.com/before"_s));

    LinuxPlatform desktop(path(u"bin/corvane"_s), false, std::make_unique<TitlelessSession>());
    InMemoryStorage storage;
    Store store(storage);
    GeneralSettings general(store, desktop.platform());
    general.refresh();
    EXPECT_FALSE(general.isDefaultBrowser());
    EXPECT_FALSE(isDefaultBrowser(desktop.platform().workspace));
    auto* button = general.findChild<QPushButton*>(u"makeDefault"_s);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), u"Repair"_s);
    EXPECT_TRUE(button->isVisibleTo(&general));
    const auto* caveat = general.findChild<QLabel*>(u"defaultBrowserCaveat"_s);
    EXPECT_TRUE(caveat->text().contains(u"no longer exists"_s)) << caveat->text().toStdString();
    EXPECT_TRUE(caveat->isVisibleTo(&general));

    QCoro::waitFor(general.makeDefault());
    EXPECT_TRUE(general.isDefaultBrowser());
    EXPECT_FALSE(button->isVisibleTo(&general));
    EXPECT_FALSE(caveat->isVisibleTo(&general));
    EXPECT_TRUE(xdgOpens(u"https://example.com/after"_s));
}

// Settings open on General follows the entry's program: a build folder moved away turns the
// row to Repair, and moved back to the tick, without the window being opened again.
TEST_F(LinuxDesktopTest, TheDefaultBrowserRowFollowsTheEntrysProgramWhileShown) {
    writeFile(u"build/corvane"_s, "#!/bin/sh\n", true);
    writeFile(u"data/applications/corvane.desktop"_s,
              "[Desktop Entry]\nType=Application\nName=Corvane\nExec=" + path(u"build/corvane"_s).toUtf8() +
                  " %U\nMimeType=x-scheme-handler/https;\n");
    writeFile(u"config/mimeapps.list"_s,
              "[Default Applications]\nx-scheme-handler/http=corvane.desktop;\n"
              "x-scheme-handler/https=corvane.desktop;\n");
    LinuxPlatform desktop(path(u"build/corvane"_s), false, std::make_unique<TitlelessSession>());
    InMemoryStorage storage;
    Store store(storage);
    GeneralSettings general(store, desktop.platform());
    general.resize(640, 1000);
    general.show();
    ASSERT_TRUE(general.isDefaultBrowser());
    auto* button = general.findChild<QPushButton*>(u"makeDefault"_s);

    ASSERT_TRUE(QDir().rename(path(u"build"_s), path(u"moved-build"_s)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !general.isDefaultBrowser(); }, 5000));
    EXPECT_EQ(button->text(), u"Repair"_s);
    EXPECT_TRUE(button->isVisibleTo(&general));
    saveScreenshot(general, u"settings-general-entry-gone.png"_s);

    ASSERT_TRUE(QDir().rename(path(u"moved-build"_s), path(u"build"_s)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return general.isDefaultBrowser(); }, 5000));
    EXPECT_FALSE(button->isVisibleTo(&general));
    // The program itself deleted tells the same.
    ASSERT_TRUE(QFile::remove(path(u"build/corvane"_s)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !general.isDefaultBrowser(); }, 5000));
    // Hidden, the tab watches nothing.
    general.hide();
    writeFile(u"build/corvane"_s, "#!/bin/sh\n", true);
    QTest::qWait(400);
    EXPECT_FALSE(general.isDefaultBrowser());
}

TEST_F(LinuxDesktopTest, LoginItemIsAnAutostartEntry) {
    LinuxLoginItem item(u"/opt/Cor vane/bin/corvane"_s);
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    const auto entry = DesktopEntry::read(item.entryPath(), u"corvane.desktop"_s);
    ASSERT_TRUE(entry);
    // The session's launcher may split at spaces too: the entry names a link without any.
    EXPECT_EQ(DesktopEntry::splitExec(entry->exec), QStringList{path(u"data/corvane/bin/corvane"_s)});
    EXPECT_EQ(entry->exec, path(u"data/corvane/bin/corvane"_s));
    EXPECT_EQ(QFileInfo(entry->exec).symLinkTarget(), u"/opt/Cor vane/bin/corvane"_s);
    ASSERT_TRUE(item.unregisterItem());
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
}

// Compositors that read only their own configuration are told apart, with the line that starts
// this copy of Corvane there.
TEST_F(LinuxDesktopTest, LoginItemSaysWhereTheCompositorIgnoresAutostart) {
    const QString program = path(u"data/corvane/bin/corvane"_s);
    const struct {
        const char* variable;
        QString caveat;
    } cases[] = {
        {nullptr, QString()},
        {"SWAYSOCK", u"Sway doesn’t start login applications by itself: to start Corvane at login, add “exec "_s +
                         program + u"” to "_s + path(u"config/sway/config"_s) + u"."_s},
        {"I3SOCK", u"i3 doesn’t start login applications by itself: to start Corvane at login, add “exec "
                   u"--no-startup-id "_s + program + u"” to "_s + path(u"config/i3/config"_s) + u"."_s},
        {"HYPRLAND_INSTANCE_SIGNATURE", u"Hyprland doesn’t start login applications by itself: to start Corvane "
                                        u"at login, add “exec-once = "_s + program + u"” to "_s + path(u"config/hypr/hyprland.conf"_s) + u"."_s},
    };
    LinuxLoginItem item(u"/opt/Cor vane/bin/corvane"_s);
    for (const auto& c : cases) {
        for (const char* name : {"SWAYSOCK", "I3SOCK", "HYPRLAND_INSTANCE_SIGNATURE"})
            qunsetenv(name);
        if (c.variable)
            qputenv(c.variable, "/run/user/1000/socket");
        EXPECT_EQ(item.caveat().value_or(QString()), c.caveat) << (c.variable ? c.variable : "no compositor");
    }
    // A folder in the home folder is written as the user types it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(u"home/.config"_s)));
    EXPECT_TRUE(item.caveat().value_or(QString()).endsWith(u"” to ~/.config/hypr/hyprland.conf."_s));
}
