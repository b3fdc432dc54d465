// Window titles and the window manager's name, read from a real X server (Xvfb) and real X
// programs.
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/x11/X11Session.h"
#include "platform/linux/x11/X11Windows.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::linux_desktop;
using namespace Qt::StringLiterals;

namespace {

// An Xvfb display of the test's own, DISPLAY pointing at it while the test runs.
class XvfbDisplay {
public:
    XvfbDisplay() {
        const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
        if (xvfb.isEmpty())
            return;
        // Xvfb picks a free display itself and says which on standard output: tests that run
        // at once never share one.
        // -noreset: the server stays as it is when its last client leaves, rather than refusing
        // connections while it starts over.
        server_.start(xvfb, {u"-displayfd"_s, u"1"_s, u"-noreset"_s, u"-screen"_s, u"0"_s, u"800x600x24"_s,
                             u"-nolisten"_s, u"tcp"_s});
        if (server_.waitForStarted()) {
            QByteArray number;
            while (!number.contains('\n') && server_.waitForReadyRead(10'000))
                number += server_.readAllStandardOutput();
            bool isNumber = false;
            number.trimmed().toInt(&isNumber);
            if (isNumber)
                name_ = u":"_s + QString::fromLatin1(number.trimmed());
        }
        saved_ = qgetenv("DISPLAY");
        if (!name_.isEmpty())
            qputenv("DISPLAY", name_.toUtf8());
    }
    ~XvfbDisplay() {
        if (saved_.isNull())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", saved_);
        server_.kill();
        server_.waitForFinished();
    }
    const QString& name() const { return name_; }

private:
    QProcess server_;
    QString name_;
    QByteArray saved_;
};

} // namespace

// xterm sets only WM_NAME, as COMPOUND_TEXT: its title is read all the same, non-Latin-1
// characters included, as Xlib's text-property conversion reads it.
TEST(X11Titles, AnOldXProgramsCompoundTextTitleIsRead) {
    const QString xterm = QStandardPaths::findExecutable(u"xterm"_s);
    const QString xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
    ASSERT_FALSE(xterm.isEmpty()) << "xterm is not installed";
    ASSERT_FALSE(xdotool.isEmpty()) << "xdotool is not installed";
    XvfbDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";

    const QString title = u"Work — Mail"_s;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LANG"_s, u"C.UTF-8"_s);
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    program.setProcessEnvironment(environment);
    program.start(xterm, {u"-T"_s, title, u"-e"_s, u"sleep"_s, u"30"_s});
    ASSERT_TRUE(program.waitForStarted());

    QProcess search;
    search.start(xdotool, {u"search"_s, u"--sync"_s, u"--name"_s, u"Mail"_s});
    ASSERT_TRUE(search.waitForFinished(15'000));
    const quint64 window = QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0).toULongLong();
    ASSERT_NE(window, 0u);

    X11Session x11;
    ASSERT_TRUE(x11.isConnected());
    EXPECT_EQ(x11.title(window), title);
    EXPECT_EQ(x11.applicationID(window), u"XTerm"_s);
    // The window the portal names by its handle is the xterm, its process and title.
    X11Windows windows(x11);
    const auto named = windows.windowWithHandle(u"x11:"_s + QString::number(window, 16));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->pid, program.processId());
    EXPECT_EQ(named->title, title);
    for (const QString& other : {u"wayland:abc"_s, u"x11:zz"_s, u"x11:0"_s, u"x11:7fffffff"_s})
        EXPECT_EQ(windows.windowWithHandle(other), std::nullopt) << other.toStdString();

    // The window's owner is the process the server knows, whatever pid the window claims (a
    // sandboxed app writes the one it sees in its own namespace).
    EXPECT_EQ(x11.pid(window), program.processId());
    QProcess lie;
    lie.start(u"xprop"_s, {u"-id"_s, QString::number(window), u"-f"_s, u"_NET_WM_PID"_s, u"32c"_s,
                           u"-set"_s, u"_NET_WM_PID"_s, u"2"_s});
    ASSERT_TRUE(lie.waitForFinished(10'000));
    ASSERT_EQ(lie.exitCode(), 0) << lie.readAllStandardError().toStdString();
    EXPECT_EQ(x11.pid(window), program.processId());
    program.kill();
    program.waitForFinished();
}

// A real window manager names itself, and the one that keeps Alt+click for moving windows
// (openbox, as LXDE and LXQt run it) gets the prompt offered on another modifier.
TEST(X11Titles, OpenboxIsRecognisedAndAltIsNotOffered) {
    const QString openbox = QStandardPaths::findExecutable(u"openbox"_s);
    ASSERT_FALSE(openbox.isEmpty()) << "openbox is not installed";
    XvfbDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    const QByteArray savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("XDG_CURRENT_DESKTOP");
    const auto restore = qScopeGuard([&] {
        if (!savedDesktop.isNull())
            qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
    });
    {
        LinuxPlatform bare(QCoreApplication::applicationFilePath());
        ASSERT_FALSE(bare.platform().conventions.promptModifiers.isEmpty());
        EXPECT_EQ(bare.platform().conventions.promptModifiers.front().key, Modifier::option)
            << "no window manager runs yet";
    }

    QProcess manager;
    manager.start(openbox, {u"--sm-disable"_s});
    ASSERT_TRUE(manager.waitForStarted());
    X11Session x11;
    ASSERT_TRUE(x11.isConnected());
    std::optional<QString> name;
    for (int i = 0; i < 200 && !name; ++i) {
        name = x11.windowManagerName();
        if (!name)
            manager.waitForFinished(50);
    }
    EXPECT_EQ(name, u"Openbox"_s);

    LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    QStringList offered;
    for (const ModifierChoice& choice : desktop.platform().conventions.promptModifiers)
        offered.append(choice.name);
    EXPECT_EQ(offered, (QStringList{u"Super"_s, u"Shift"_s, u"Ctrl"_s}));
    manager.kill();
    manager.waitForFinished();
}

// While one of Corvane's windows is active (its prompt, Settings), the link came from the window
// the user was in before: the frontmost other window on screen, under a real window manager.
TEST(X11Titles, CorvanesOwnActiveWindowIsPassedOverForTheOneBefore) {
    const QString openbox = QStandardPaths::findExecutable(u"openbox"_s);
    const QString xterm = QStandardPaths::findExecutable(u"xterm"_s);
    const QString xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
    ASSERT_FALSE(openbox.isEmpty() || xterm.isEmpty() || xdotool.isEmpty()) << "openbox, xterm and xdotool are needed";
    XvfbDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    QProcess manager;
    manager.start(openbox, {u"--sm-disable"_s});
    ASSERT_TRUE(manager.waitForStarted());
    const auto startWindow = [&](QProcess& program, const QString& title) {
        program.start(xterm, {u"-T"_s, title, u"-e"_s, u"sleep"_s, u"30"_s});
        EXPECT_TRUE(program.waitForStarted());
        QProcess search;
        search.start(xdotool, {u"search"_s, u"--sync"_s, u"--name"_s, title});
        EXPECT_TRUE(search.waitForFinished(15'000));
        return QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
    };
    QProcess mail, corvane;
    const QString mailWindow = startWindow(mail, u"Work — Mail"_s);
    const QString ownWindow = startWindow(corvane, u"Corvane prompt"_s);
    ASSERT_FALSE(mailWindow.isEmpty() || ownWindow.isEmpty());
    const auto activate = [&](const QString& window) {
        QProcess(nullptr).execute(xdotool, {u"windowactivate"_s, u"--sync"_s, window});
    };

    X11Session x11;
    ASSERT_TRUE(x11.isConnected());
    // The second xterm plays Corvane.
    X11Windows windows(x11, corvane.processId());
    activate(mailWindow);
    ASSERT_TRUE(windows.activeWindow());
    EXPECT_EQ(windows.activeWindow()->pid, mail.processId());
    activate(ownWindow);
    ASSERT_EQ(x11.pid(*x11.activeWindow()), corvane.processId());
    const auto active = windows.activeWindow();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->pid, mail.processId());
    EXPECT_EQ(active->title, u"Work — Mail"_s);
    for (QProcess* program : {&mail, &corvane, &manager}) {
        program->kill();
        program->waitForFinished();
    }
}
