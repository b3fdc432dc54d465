// Window titles on Wayland: what compositors report, kept between reports; a real headless
// Sway, KWin and GNOME Shell with real native windows (Qt's); Hyprland's sockets played as its documentation says.
#include "app/Application.h"
#include "app/settings/SettingsWindow.h"
#include "app/welcome/WelcomeController.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/wayland/GnomeShellKeys.h"
#include "platform/linux/wayland/GnomeShellWindows.h"
#include "platform/linux/wayland/HyprlandWindows.h"
#include "platform/linux/wayland/KWinWindows.h"
#include "platform/linux/wayland/SwayWindows.h"
#include "platform/linux/wayland/TrackedWindows.h"
#include "platform/linux/wayland/WaylandDisplaySession.h"
#include "platform/linux/wayland/WindowTracker.h"

#include "HeadlessGnomeShell.h"
#include "kit/InMemoryStorage.h"
#include "Screenshot.h"
#include "HeadlessKWin.h"
#include "HeadlessSway.h"
#include "IpcTestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <thread>

using namespace corvane;
using namespace corvane::linux_desktop;
using namespace Qt::StringLiterals;

namespace {

// Passed as Corvane's own process id. The tracker tests focus a window with this pid to show that
// it is ignored; the compositor tests open their windows from child processes, which have pids of
// their own.
constexpr qint64 ownPid = 4242;

// The application id is derived from the pid, so pid 10 gives "app.10", and two windows with the
// same pid look like two windows of one application.
WindowTracker::Report window(const QString& key, qint64 pid, const QString& title) {
    return {key, pid, u"app.%1"_s.arg(pid), title};
}

// A compositor played by the test, telling the base what a transport would.
class PlayedCompositor final : public TrackedWindows {
public:
    PlayedCompositor() : TrackedWindows(ownPid) {}
    using TrackedWindows::becameReady;
    using TrackedWindows::tracker;
    using TrackedWindows::wentAway;
};

} // namespace

TEST(WindowTracker, KeepsTheLastFocusedWindowThatIsNotCorvanes) {
    WindowTracker tracker(ownPid);
    EXPECT_EQ(tracker.activeWindow(), std::nullopt);
    tracker.seen(window(u"1"_s, 10, u"Work — Inbox"_s));
    tracker.seen(window(u"2"_s, 10, u"Work — Calendar"_s));
    tracker.focused(window(u"3"_s, 20, u"Personal — Chat"_s));
    EXPECT_EQ(tracker.activeWindow()->title, u"Personal — Chat"_s);
    // A process's front window is its most recently focused one.
    EXPECT_EQ(tracker.frontWindow(10)->title, u"Work — Inbox"_s);
    tracker.focused(window(u"2"_s, 10, u"Work — Calendar"_s));
    EXPECT_EQ(tracker.frontWindow(10)->title, u"Work — Calendar"_s);

    // The prompt taking the focus leaves the source where it was.
    tracker.focused(window(u"9"_s, ownPid, u"Corvane"_s));
    EXPECT_EQ(tracker.activeWindow()->pid, 10);
    EXPECT_EQ(tracker.frontWindow(ownPid), std::nullopt);

    tracker.retitled(u"2"_s, u"Work — Notes"_s);
    EXPECT_EQ(tracker.activeWindow()->title, u"Work — Notes"_s);
    tracker.closed(u"2"_s);
    ASSERT_TRUE(tracker.activeWindow()) << "closed behind the prompt: the one focused before it";
    EXPECT_EQ(tracker.activeWindow()->title, u"Personal — Chat"_s);
    EXPECT_EQ(tracker.frontWindow(10)->title, u"Work — Inbox"_s);
    tracker.clear();
    EXPECT_EQ(tracker.frontWindow(10), std::nullopt);
}

// While Corvane's prompt has the focus, the window the user was in before is the source, also
// once that one closes behind the prompt: then the one before it, never a window only listed.
TEST(WindowTracker, BehindCorvanesWindowTheLastOtherActiveWindowCounts) {
    WindowTracker tracker(ownPid);
    tracker.focused(window(u"1"_s, 10, u"Mail"_s));
    tracker.focused(window(u"2"_s, 20, u"Chat"_s));
    tracker.seen(window(u"3"_s, 30, u"Listed only"_s));
    tracker.focused(window(u"9"_s, ownPid, u"Corvane"_s));
    EXPECT_EQ(tracker.activeWindow()->pid, 20);
    tracker.closed(u"2"_s);
    ASSERT_TRUE(tracker.activeWindow());
    EXPECT_EQ(tracker.activeWindow()->pid, 10);
    tracker.closed(u"1"_s);
    EXPECT_EQ(tracker.activeWindow(), std::nullopt) << "no window the user was in is left";

    // Closed while it had the focus itself, the compositor tells which window has it next.
    tracker.focused(window(u"4"_s, 40, u"Editor"_s));
    tracker.focused(window(u"5"_s, 50, u"Terminal"_s));
    tracker.closed(u"5"_s);
    EXPECT_EQ(tracker.activeWindow(), std::nullopt);
}

TEST(WindowTracker, WhatNoWindowCouldSayCountsAsMissing) {
    WindowTracker tracker(ownPid);
    // 1024 * 1024 is 1,048,576 characters. A title this long is dropped but the window is kept: it
    // still becomes the active one, with an empty title.
    const QString megabyteTitle(1024 * 1024, u'x');
    tracker.focused(window(u"1"_s, 10, megabyteTitle));
    ASSERT_TRUE(tracker.activeWindow());
    EXPECT_TRUE(tracker.activeWindow()->title.isEmpty());
    EXPECT_EQ(tracker.frontWindow(10), std::nullopt) << "a window without a title is no front window";

    // An application id of 300 characters is dropped in the same way, and the rest of the report
    // counts: pid 11 becomes active, which the checks below build on.
    tracker.focused({u"2"_s, 11, QString(300, u'a'), u"Title"_s});
    EXPECT_EQ(tracker.activeWindow()->applicationID, std::nullopt);
    // Zero and negative numbers are no process ids. Such a report is ignored as a whole, so the
    // window of pid 11 stays active.
    for (const qint64 pid : {0, -1}) {
        tracker.focused(window(u"3"_s, pid, u"Lies"_s));
        EXPECT_EQ(tracker.activeWindow()->pid, 11);
    }
    // The key is what retitled() and closed() find a window by, so a report with an empty one is
    // ignored too.
    tracker.focused(window(QString(), 12, u"No id"_s));
    EXPECT_EQ(tracker.activeWindow()->pid, 11);
}

// A provider says it is ready with every report that shows the compositor answers: whoever
// waits for titles hears it once, and again only after the compositor came back.
TEST(TrackedWindows, ReadyIsSaidOnceUntilTheCompositorGoesAway) {
    PlayedCompositor windows;
    int readies = 0;
    QObject::connect(&windows, &TrackedWindows::ready, [&] { ++readies; });
    EXPECT_FALSE(windows.canReadTitles());
    windows.becameReady();
    windows.tracker().focused(window(u"1"_s, 10, u"Mail"_s));
    windows.becameReady();
    EXPECT_EQ(readies, 1);
    EXPECT_TRUE(windows.canReadTitlesAskingUser());
    EXPECT_EQ(windows.frontWindow(10)->title, u"Mail"_s);

    windows.wentAway();
    EXPECT_FALSE(windows.canReadTitles());
    EXPECT_EQ(windows.activeWindow(), std::nullopt) << "nothing a compositor that went away told holds";
    windows.becameReady();
    EXPECT_EQ(readies, 2);
}

TEST(WaylandSession, TheCompositorIsKnownFromTheSessionsEnvironment) {
    struct Case {
        QList<std::pair<QString, QString>> variables;
        Compositor expected;
    };
    // The second row has a socket variable and no desktop name, so the socket alone must be
    // enough. In "ubuntu:GNOME" the desktop name is a list separated by colons, so comparing the
    // whole value with "GNOME" would miss it.
    const QList<Case> cases{
        {{{u"SWAYSOCK"_s, u"/run/sway.sock"_s}, {u"XDG_CURRENT_DESKTOP"_s, u"sway"_s}}, Compositor::sway},
        {{{u"I3SOCK"_s, u"/run/i3.sock"_s}}, Compositor::sway},
        {{{u"HYPRLAND_INSTANCE_SIGNATURE"_s, u"abc_1_2"_s}, {u"XDG_CURRENT_DESKTOP"_s, u"Hyprland"_s}},
         Compositor::hyprland},
        {{{u"XDG_CURRENT_DESKTOP"_s, u"KDE"_s}}, Compositor::kwin},
        {{{u"XDG_CURRENT_DESKTOP"_s, u"ubuntu:GNOME"_s}}, Compositor::gnomeShell},
        {{{u"XDG_CURRENT_DESKTOP"_s, u"LXQt"_s}}, Compositor::none},
        {{}, Compositor::none},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that neither the variables of the case before nor those of
        // the session running the tests decide the result.
        QProcessEnvironment environment;
        for (const auto& [name, value] : c.variables)
            environment.insert(name, value);
        EXPECT_EQ(compositorOf(environment), c.expected) << environment.toStringList().join(u' ').toStdString();
    }

    QProcessEnvironment hostile;
    // The signature names a folder below the one that holds Hyprland's sockets. A value with
    // slashes and ".." would lead out of it, so no folder is given at all.
    hostile.insert(u"HYPRLAND_INSTANCE_SIGNATURE"_s, u"../../etc"_s);
    EXPECT_EQ(HyprlandWindows::socketFolder(hostile), std::nullopt);
}

// Clutter's modifier mask, as the Shell gives it, read as Qt's modifiers.
TEST(GnomeShellKeys, TheShellsMaskReadsAsQtsModifiers) {
    const struct {
        quint32 mask;
        Qt::KeyboardModifiers held;
    } cases[] = {
        {0, Qt::NoModifier},
        {1u << 0, Qt::ShiftModifier},
        {1u << 2, Qt::ControlModifier},
        {1u << 3, Qt::AltModifier},
        {1u << 6, Qt::MetaModifier},
        {1u << 26, Qt::MetaModifier},
        // Caps Lock, Num Lock and a mouse button held are no modifier of Corvane's.
        {(1u << 1) | (1u << 4) | (1u << 8), Qt::NoModifier},
        {(1u << 0) | (1u << 3) | (1u << 26), Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GnomeShellKeys::modifiersOfMask(c.mask), c.held) << c.mask;
}

// Only GNOME has a step for the user (turning on Corvane's Shell extension): General offers it
// there, and says nothing can be turned on elsewhere.
TEST(WaylandSession, OnlyGnomeAsksTheUserToTurnTitlesOn) {
    struct Case {
        QString desktop;
        QString socketVariable;
        bool asks;
    };
    for (const Case& c : {Case{u"GNOME"_s, {}, true}, Case{u"sway"_s, u"SWAYSOCK"_s, false},
                          Case{u"KDE"_s, {}, false}, Case{u"LXQt"_s, {}, false}}) {
        QProcessEnvironment environment;
        environment.insert(u"WAYLAND_DISPLAY"_s, u"wayland-test"_s);
        environment.insert(u"XDG_CURRENT_DESKTOP"_s, c.desktop);
        if (!c.socketVariable.isEmpty())
            environment.insert(c.socketVariable, u"/nonexistent/ipc.sock"_s);
        auto session = WaylandDisplaySession::connect(environment);
        ASSERT_TRUE(session);
        LinuxPlatform desktop(QCoreApplication::applicationFilePath(), false, std::move(session));
        const DesktopConventions& words = desktop.platform().conventions;
        EXPECT_EQ(words.titlesCanBeGranted, c.asks) << c.desktop.toStdString();
        EXPECT_EQ(words.grantButtonTitle, c.asks ? u"Turn On…"_s : u"Grant…"_s) << c.desktop.toStdString();
        EXPECT_TRUE(words.accessibilitySettingsURL.isEmpty()) << "Corvane takes the step itself";
        // Only the Shell tells the keys held over a click in another app; elsewhere Settings says
        // what brings up the prompt instead.
        EXPECT_EQ(words.promptModifierUnreadable.isEmpty(), c.asks) << c.desktop.toStdString();
        if (c.desktop == u"sway"_s) {
            // General where no held key reaches Corvane, and Launch at login's line for Sway.
            qputenv("SWAYSOCK", "/nonexistent/ipc.sock");
            const auto unset = qScopeGuard([] { qunsetenv("SWAYSOCK"); });
            InMemoryStorage storage;
            Application application(desktop.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
            application.showSettingsWindow();
            ASSERT_TRUE(application.settingsWindow());
            saveScreenshot(*application.settingsWindow(), u"settings-sway-general.png"_s);
        }
        if (!c.asks)
            continue;
        // How the step looks: General's row, and the Welcome window's first step.
        InMemoryStorage storage;
        Application application(desktop.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
        application.showSettingsWindow();
        ASSERT_TRUE(application.settingsWindow());
        saveScreenshot(*application.settingsWindow(), u"settings-gnome-general.png"_s);
        WelcomeModel model;
        WelcomeController welcome{model, desktop.platform(), [](QWidget*) {}};
        welcome.show();
        ASSERT_TRUE(welcome.window());
        saveScreenshot(*welcome.window(), u"welcome-gnome.png"_s);
    }
}

namespace {

// A native Wayland window of Qt's: titled_window, renamed to `laterTitle` a second after it
// shows. (foot, the terminal, fails on KWin's virtual output, which has no physical size.)
class QtWindow {
public:
    // The environment is taken by value, so the added platform variable stays out of the caller's
    // copy. It replaces the test's own environment for the child, which thereby connects to the
    // headless compositor. Returning means that the process has started, not that its window is on
    // screen; callers have to wait for that.
    QtWindow(QProcessEnvironment session, const QString& title, const QString& laterTitle = {}) {
        session.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
        program_.setProcessEnvironment(session);
        program_.setStandardOutputFile(QProcess::nullDevice());
        program_.setStandardErrorFile(QProcess::nullDevice());
        QStringList arguments{title};
        if (!laterTitle.isEmpty())
            arguments.append(laterTitle);
        program_.start(QStringLiteral(TITLED_WINDOW), arguments);
        program_.waitForStarted();
    }
    ~QtWindow() { close(); }
    // QProcess reports 0 once its process has ended. The id that close() saved is used then, so
    // tests can still ask for the windows of a program they have closed.
    qint64 pid() const { return pid_ ? pid_ : program_.processId(); }
    // Asks the program to end and waits up to five seconds, then kills it. A second call finds the
    // process not running and returns at once, so a test may close a window early and leave the
    // destructor to call this again.
    void close() {
        if (program_.state() == QProcess::NotRunning)
            return;
        // Has to be read before the program ends; afterwards processId() gives 0.
        pid_ = program_.processId();
        program_.terminate();
        if (!program_.waitForFinished(5000)) {
            program_.kill();
            program_.waitForFinished();
        }
    }

private:
    QProcess program_;
    // Stays 0 until close() saves the id; 0 makes pid() ask the process itself.
    qint64 pid_ = 0;
};

} // namespace

TEST(SwayTitles, NativeWindowsFocusAndTitlesAreFollowed) {
    // Declared before the windows and clients that connect to it, so it is destroyed after them
    // and they don't lose their compositor while closing.
    HeadlessSway sway;
    ASSERT_TRUE(sway.problem().isEmpty()) << sway.problem().toStdString();

    SwayWindows windows(sway.ipcSocket(), ownPid);
    // qWaitFor runs the event loop between its checks. Replies from the compositor are handled
    // there, so a plain sleep would wait in vain.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.canReadTitles(); }, 10'000));
    EXPECT_EQ(windows.activeWindow(), std::nullopt) << "nothing is open yet";

    QtWindow work(sway.clientEnvironment(), u"Work — Inbox"_s);
    // The process has started but its window appears some time later. Once it has a front window,
    // its title, pid and application id can be read without further waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.frontWindow(work.pid()).has_value(); }, 10'000));
    EXPECT_EQ(windows.frontWindow(work.pid())->title, u"Work — Inbox"_s);
    EXPECT_EQ(windows.activeWindow()->pid, work.pid());
    EXPECT_EQ(windows.activeWindow()->applicationID, u"titled_window"_s);

    // A second window takes the focus and renames itself.
    QtWindow personal(sway.clientEnvironment(), u"Personal — Chat"_s, u"Personal — Renamed"_s);
    // The optional is tested before its pid is read, since there may be a moment without an active
    // window while the focus moves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.activeWindow() && windows.activeWindow()->pid == personal.pid(); }, 10'000));
    // Losing the focus must not lose the title: the first window is still known by what was last
    // reported about it.
    EXPECT_EQ(windows.frontWindow(work.pid())->title, u"Work — Inbox"_s);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return windows.frontWindow(personal.pid())->title == u"Personal — Renamed"_s; }, 10'000));

    // Closed, it gives the focus back.
    personal.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows.activeWindow() && windows.activeWindow()->pid == work.pid(); }, 10'000));
    // The program has ended, so this relies on the pid that QtWindow saved while closing.
    EXPECT_EQ(windows.frontWindow(personal.pid()), std::nullopt);

    // The session picked from this environment reads Sway's windows.
    const auto session = WaylandDisplaySession::connect(sway.clientEnvironment());
    ASSERT_TRUE(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->windows().canReadTitles(); }, 10'000));
    // This session connected after the window had opened, and its title doesn't change any more.
    // The title therefore has to come from the windows asked for on connecting and not from an
    // event.
    EXPECT_EQ(session->windows().frontWindow(work.pid())->title, u"Work — Inbox"_s);
}

namespace {

// A listening socket of the test's own. `answer` sees each connection and its request; a reply
// it returns is written from a thread of its own (a large one would fill the socket while the
// client, on this thread, can't read) and the connection closed after it.
class StandInSocket {
public:
    using Answer = std::function<std::optional<QByteArray>(int connection, const QByteArray& request)>;
    // `none` is for a socket on which the client listens and sends nothing: waiting for a request
    // there would hold up the test's thread until the receive timeout.
    enum class Request { read, none };
    // Listens at `path` and answers from the event loop of the constructing thread. The answer
    // function therefore runs between the test's own statements, inside waits such as qWaitFor,
    // and can share plain variables with the test without locking.
    StandInSocket(const QString& path, Answer answer, Request reads = Request::read) : answer_(std::move(answer)) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        // The path must fit in sun_path, which has 108 bytes on Linux, so the temporary folder's
        // name has to stay short. The zeroed address supplies the ending null byte.
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        // If this fails no notifier is made and no connection is accepted; the test then fails in
        // its wait for the first answer. The destructor still closes the descriptor.
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 16) != 0)
            return;
        notifier_ = std::make_unique<QSocketNotifier>(qintptr(fd_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, reads] {
            const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                return;
            // Requests are a few bytes; the client writes them right after connecting.
            QByteArray request(reads == Request::read ? 4096 : 0, '\0');
            // Limits recv to one second, so that a client which connects and stays silent doesn't
            // hang the test. Its request then counts as empty.
            timeval wait{1, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            const ssize_t got = request.isEmpty() ? 0 : ::recv(connection, request.data(), size_t(request.size()), 0);
            // Cuts the buffer down to what arrived: "j/activewindow" leaves 14 of the 4096 bytes,
            // which the answer function can compare directly. An error (-1) or a closed connection
            // (0) gives an empty request.
            request.resize(got > 0 ? got : 0);
            // Without a reply the connection stays open and belongs to whoever wrote the answer
            // function: that code may send on it later and has to close it.
            if (auto reply = answer_(connection, request)) {
                // The thread holds the descriptor and the reply by value and nothing of this
                // object, so it may outlast the StandInSocket that started it.
                std::thread([connection, reply = std::move(*reply)] {
                    (void)!::write(connection, reply.constData(), size_t(reply.size()));
                    ::close(connection);
                }).detach();
            }
        });
    }
    // The notifier goes first, because it must not watch a descriptor that is closed or already
    // reused for something else.
    ~StandInSocket() {
        notifier_.reset();
        if (fd_ >= 0)
            ::close(fd_);
    }

private:
    int fd_ = -1;
    Answer answer_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// For short messages: it writes on the test's thread, which is also the thread the client reads
// on, so one that filled the socket would block both.
void send(int fd, const QByteArray& bytes) { (void)!::write(fd, bytes.constData(), size_t(bytes.size())); }

} // namespace

// Hyprland isn't packaged here: its two sockets are played as its documentation describes them.
TEST(HyprlandTitles, EventsLeadToTheActiveWindowBeingAsked) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The answer function below captures this by reference, so assigning a new value changes what
    // the next "j/activewindow" request gets.
    QByteArray active = R"({"address":"0x5a01","pid":301,"class":"org.gnome.Evolution","title":"Work — Inbox"})";
    int eventConnection = -1;
    // Counts connections to the event socket, so that the end of the test can tell a reconnect (2)
    // from the first connection (1).
    int eventConnections = 0;
    StandInSocket events(folder.path() + u"/.socket2.sock"_s,
                         [&](int connection, const QByteArray&) -> std::optional<QByteArray> {
                             eventConnection = connection;
                             ++eventConnections;
                             // Keeps the connection open, so the test can send events on it
                             // through eventConnection.
                             return std::nullopt;
                         },
                         StandInSocket::Request::none);
    StandInSocket requests(folder.path() + u"/.socket.sock"_s, [&](int, const QByteArray& request) {
        if (request == "j/activewindow")
            return active;
        // Lists a window that doesn't have the focus as well. That is how the front window of pid
        // 302 is known below before any event names it.
        if (request == "j/clients")
            return QByteArray(R"([{"address":"0x5a01","pid":301,"class":"org.gnome.Evolution","title":"Work — Inbox"},
                                  {"address":"0x5a02","pid":302,"class":"firefox","title":"Docs"}])");
        return QByteArray("unknown request");
    });

    // Both sockets are already listening, so the first attempt to connect finds them.
    HyprlandWindows windows(folder.path(), ownPid);
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.activeWindow().has_value(); }, 5000));
    EXPECT_TRUE(windows.canReadTitles());
    EXPECT_EQ(windows.activeWindow()->title, u"Work — Inbox"_s);
    EXPECT_EQ(windows.activeWindow()->applicationID, u"org.gnome.Evolution"_s);
    EXPECT_EQ(windows.frontWindow(302)->title, u"Docs"_s);
    ASSERT_GE(eventConnection, 0);

    // Set before the event is sent: the event makes the client ask for the active window, and it
    // has to get this answer and not the old one. Events write the address without the "0x" that
    // the JSON has.
    active = R"({"address":"0x5a02","pid":302,"class":"firefox","title":"Docs — Shared"})";
    send(eventConnection, "activewindow>>firefox,Docs — Shared\nactivewindowv2>>5a02\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.activeWindow()->pid == 302; }, 5000));
    EXPECT_EQ(windows.activeWindow()->title, u"Docs — Shared"_s);

    // A hostile answer (not JSON, a title of megabytes) is no window.
    active = "{\"address\":\"0x5a03\",\"pid\":303,\"title\":\"" + QByteArray(3 * 1024 * 1024, 'x') + "\"}";
    send(eventConnection, "activewindowv2>>5a03\n");
    // The answer carries a title of 3,145,728 characters. The window still becomes active, as its
    // pid shows, but without a title it is no front window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.activeWindow()->pid == 303; }, 5000));
    EXPECT_EQ(windows.frontWindow(303), std::nullopt);

    // The closed window was the active one, so there is none until Hyprland is asked again.
    send(eventConnection, "closewindow>>5a03\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windows.activeWindow(); }, 5000));
    ::close(eventConnection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windows.canReadTitles(); }, 5000));
    // The compositor is still there (or back): the event socket is connected again, and the
    // windows are asked again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.canReadTitles() && eventConnections == 2; }, 10'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows.activeWindow().has_value(); }, 5000));
}

TEST(SwayTitles, APeerThatIsNoCompositorGivesNoTitles) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // An empty tree, then a message that claims four gigabytes and never comes.
    // The connection stays open: only the claim can end it.
    int connection = -1;
    StandInSocket liar(folder.path() + u"/ipc.sock"_s, [&](int accepted, const QByteArray&) -> std::optional<QByteArray> {
        connection = accepted;
        // The second message starts with the first six bytes of a genuine header, followed by a
        // length of four 0xff bytes, 4,294,967,295, and type 4 like the message before it. The
        // size 8 is given because the literal contains null bytes, at which QByteArray would
        // otherwise end.
        send(accepted, SwayWindows::message(4, "{}") + SwayWindows::message(4, {}).left(6) +
                           QByteArray("\xff\xff\xff\xff\x04\0\0\0", 8));
        return std::nullopt;
    });
    // StandInSocket doesn't close a connection it got no reply for, so this does, also when an
    // assertion leaves the test early.
    const auto closeConnection = qScopeGuard([&] {
        if (connection >= 0)
            ::close(connection);
    });
    SwayWindows windows(folder.path() + u"/ipc.sock"_s, ownPid);
    // Shows that the empty tree was accepted first. Without this step canReadTitles() could be
    // false simply because nothing had been read yet, and the next check would prove nothing.
    bool treeRead = false;
    QObject::connect(&windows, &SwayWindows::ready, [&] { treeRead = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return treeRead; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windows.canReadTitles(); }, 5000));
    EXPECT_EQ(windows.activeWindow(), std::nullopt);
}

TEST(KWinTitles, AScriptInKWinReportsTheActiveWindowAndGoesAtQuit) {
    HeadlessKWin kwin;
    ASSERT_TRUE(kwin.problem().isEmpty()) << kwin.problem().toStdString();
    QDBusConnection bus = QDBusConnection::connectToBus(kwin.busAddress(), u"kwin-test"_s);
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"kwin-test"_s); });
    ASSERT_TRUE(bus.isConnected());
    const auto scriptLoaded = [&] {
        QDBusMessage ask = QDBusMessage::createMethodCall(u"org.kde.KWin"_s, u"/Scripting"_s,
                                                          u"org.kde.kwin.Scripting"_s, u"isScriptLoaded"_s);
        ask << KWinWindows::pluginName;
        const QDBusMessage reply = bus.call(ask, QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
    };
    {
        KWinWindows windows(bus, kwin.sharedFolder() + u"/scripts"_s, ownPid);
        ASSERT_TRUE(QTest::qWaitFor([&] { return windows.canReadTitles(); }, 60'000)) << "the script did not run";
        EXPECT_TRUE(scriptLoaded());

        QtWindow work(kwin.clientEnvironment(), u"Work — Inbox"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return windows.frontWindow(work.pid()).has_value(); }, 20'000));
        EXPECT_EQ(windows.frontWindow(work.pid())->title, u"Work — Inbox"_s);
        EXPECT_EQ(windows.activeWindow()->pid, work.pid());
        EXPECT_EQ(windows.activeWindow()->applicationID, u"titled_window"_s);

        QtWindow personal(kwin.clientEnvironment(), u"Personal — Chat"_s, u"Personal — Renamed"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return windows.activeWindow() && windows.activeWindow()->pid == personal.pid(); }, 20'000));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return windows.frontWindow(personal.pid())->title == u"Personal — Renamed"_s; }, 10'000));

        // Another client of the bus calling Corvane as if it were KWin is not heard.
        QDBusConnection other = QDBusConnection::connectToBus(kwin.busAddress(), u"impostor"_s);
        QDBusMessage forged = QDBusMessage::createMethodCall(bus.baseService(), KWinWindows::objectPath,
                                                             u"com.nerlo.corvane.Windows"_s, u"windowActivated"_s);
        forged << u"Forged — Work"_s << u"evil"_s << u"evil"_s << QString::number(work.pid()) << u"{forged}"_s;
        // Answered once Corvane has handled it: nothing of it can come later.
        const QDBusPendingCall handled = other.asyncCall(forged, 5000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return handled.isFinished(); }, 10'000));
        QDBusConnection::disconnectFromBus(u"impostor"_s);
        EXPECT_EQ(windows.activeWindow()->pid, personal.pid());
        EXPECT_EQ(windows.frontWindow(work.pid())->title, u"Work — Inbox"_s);

        personal.close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return windows.activeWindow() && windows.activeWindow()->pid == work.pid(); }, 10'000));
    }
    EXPECT_FALSE(scriptLoaded()) << "the script stays in KWin after Corvane is gone";
}

// GNOME Shell lets no program read titles: Corvane's own Shell extension reports them once the
// user has turned it on (Corvane installs it and asks the Shell to enable it).
TEST(GnomeShellTitles, TheExtensionReportsTheFocusedWindowOnceTurnedOn) {
    HeadlessGnomeShell shell;
    if (!shell.problem().isEmpty())
        GTEST_SKIP() << shell.problem().toStdString();
    QProcess version;
    version.start(u"gnome-shell"_s, {u"--version"_s});
    ASSERT_TRUE(version.waitForFinished(20'000));
    const int major = QString::fromUtf8(version.readAllStandardOutput()).section(u' ', 2, 2).section(u'.', 0, 0).toInt();
    ASSERT_GE(major, 43);
    // Installed as Corvane does when asked, before the Shell starts: a running Shell finds a new
    // extension only at the next log-in.
    ASSERT_TRUE(GnomeShellWindows::install(shell.extensionsFolder(), major));
    if (!shell.start())
        GTEST_SKIP() << shell.problem().toStdString();
    QDBusConnection bus = QDBusConnection::connectToBus(shell.busAddress(), u"gnome-test"_s);
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"gnome-test"_s); });
    ASSERT_TRUE(bus.isConnected());

    // The Shell has read its extensions once it can tell about this one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QDBusMessage info = QDBusMessage::createMethodCall(u"org.gnome.Shell"_s, u"/org/gnome/Shell"_s,
                                                               u"org.gnome.Shell.Extensions"_s, u"GetExtensionInfo"_s);
            info << GnomeShellWindows::uuid;
            const QDBusMessage reply = bus.call(info, QDBus::Block, 5000);
            return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                   !qdbus_cast<QVariantMap>(reply.arguments().first()).isEmpty();
        },
        20'000));
    GnomeShellWindows windows(bus, shell.extensionsFolder(), ownPid);
    // Asked as Corvane asks: no reporter answers before the user turns the extension on.
    const QDBusMessage asked = bus.call(QDBusMessage::createMethodCall(
        u"org.gnome.Shell"_s, u"/com/nerlo/corvane/FocusedWindow"_s, u"com.nerlo.corvane.FocusedWindow"_s, u"Get"_s));
    EXPECT_EQ(asked.type(), QDBusMessage::ErrorMessage);
    EXPECT_FALSE(windows.canReadTitles()) << "the extension is not on until the user turns it on";
    windows.canReadTitlesAskingUser();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.canReadTitles(); }, 20'000)) << "the extension did not report";
    // Corvane started while the extension is on knows it at once: its Welcome window doesn't ask
    // the user to turn it on again at each log-in.
    EXPECT_TRUE(GnomeShellWindows(bus, shell.extensionsFolder(), ownPid).canReadTitles());
    // The extension also tells the modifier keys held (none here).
    GnomeShellKeys keys(bus);
    keys.ask();
    EXPECT_EQ(keys.answer(), std::optional<Qt::KeyboardModifiers>(Qt::NoModifier));

    shell.closeOverview();
    QtWindow work(shell.clientEnvironment(), u"Work — Inbox"_s, u"Work — Renamed"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.frontWindow(work.pid()).has_value(); }, 20'000));
    EXPECT_EQ(windows.activeWindow()->pid, work.pid());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return windows.frontWindow(work.pid())->title == u"Work — Renamed"_s; }, 10'000));

    // Another client of the bus sending the extension's signal is not heard.
    QDBusConnection other = QDBusConnection::connectToBus(shell.busAddress(), u"impostor"_s);
    QDBusMessage forged = QDBusMessage::createSignal(u"/com/nerlo/corvane/FocusedWindow"_s,
                                                     u"com.nerlo.corvane.FocusedWindow"_s, u"Changed"_s);
    forged << u"Forged — Home"_s << u"evil"_s << uint(work.pid()) << u"forged"_s;
    other.send(forged);
    other.call(QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                              u"org.freedesktop.DBus"_s, u"GetId"_s));
    QDBusConnection::disconnectFromBus(u"impostor"_s);
    // The bus had routed the forged signal before answering the impostor, so a delivery to
    // Corvane's connection would come before the answer to a question asked on it now.
    const QDBusPendingCall roundTrip = bus.asyncCall(QDBusMessage::createMethodCall(
        u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s, u"GetId"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return roundTrip.isFinished(); }, 10'000));
    QCoreApplication::processEvents();
    EXPECT_EQ(windows.frontWindow(work.pid())->title, u"Work — Renamed"_s);

    work.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windows.frontWindow(work.pid()); }, 10'000));
}

// Hyprland before 0.40 kept its sockets in /tmp, where another user can make the folder first
// and serve windows of their choosing (a title naming a profile with a real app's pid would
// route by its rule): a folder there that isn't ours, and a socket served by another user
// anywhere, are never believed.
TEST(HyprlandTitles, AnotherUsersFolderOrSocketIsNotBelieved) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to play another user";
    const QString signature = u"corvane-test-"_s + QString::number(QCoreApplication::applicationPid());
    QProcessEnvironment environment;
    environment.insert(u"HYPRLAND_INSTANCE_SIGNATURE"_s, signature);
    const QString planted = u"/tmp/hypr/"_s + signature;
    ASSERT_TRUE(QDir().mkpath(planted));
    const auto removePlanted = qScopeGuard([&] { QDir(planted).removeRecursively(); });
    EXPECT_EQ(HyprlandWindows::socketFolder(environment), planted) << "our own folder";
    ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
    EXPECT_EQ(HyprlandWindows::socketFolder(environment), std::nullopt) << "another user's folder";

    // A socket that another user serves, in a folder both may write.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ::chmod(QFile::encodeName(folder.path()).constData(), 0777);
    testing_ipc::NobodyChild nobody;
    ASSERT_TRUE(nobody.ready());
    nobody.listenAt(folder.path() + u"/.socket2.sock"_s);
    ASSERT_EQ(nobody.report(), 'l');
    HyprlandWindows windows(folder.path(), ownPid);
    EXPECT_EQ(nobody.report(), 'n') << "it connected and hung up without a word";
    EXPECT_FALSE(windows.canReadTitles());
}
