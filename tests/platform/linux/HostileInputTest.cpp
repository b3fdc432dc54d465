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

#include <csignal>
#include <future>
#include <unistd.h>

using namespace corvane;
using namespace corvane::linux_desktop;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A session that reads the title of every application's front window, as X11 does: here
// always `title`.
class TitledSession final : public DisplaySession {
public:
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
        std::optional<FrontWindow> frontWindow(qint64 pid) override {
            return FrontWindow{pid, std::nullopt, title_};
        }
        std::optional<FrontWindow> activeWindow() override { return std::nullopt; }

    private:
        QString title_;
    };

    EveryFrontWindow windows_;
};

// Keeps each message as the code logged it, then writes it on to the real log.
class KeepingLog final : public Log {
public:
    explicit KeepingLog(Log& next) : next_(next) {}
    void write(const LogMessage& message) override {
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
    KeptQtMessages() { previous_ = qInstallMessageHandler(&keep); }
    ~KeptQtMessages() { qInstallMessageHandler(previous_); }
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
        LinuxDesktopTest::SetUp();
        writeFile(
            u"config/google-chrome/Local State"_s,
            R"({"profile":{"info_cache":{"Default":{"name":"Personal"},"Profile 3":{"name":"Work"}}}})");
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
    LinkServer server(path(u"links"_s), testLog());
    ASSERT_EQ(server.listen(), LinkServer::Listen::Listening) << server.errorString().toStdString();
    application.listen(server);

    const std::vector<std::string> notLinks{"--foo=bar",
                                            "-foo",
                                            "file-less",
                                            "relative/path",
                                            "--user-data-dir=/tmp/x",
                                            "www.example.com/no-scheme"};
    const std::string socket = path(u"links"_s).toStdString();
    auto sent = std::async(std::launch::async, [&] {
        std::vector<handoff::HandoffResult> results;
        for (const std::string& text : notLinks)
            results.push_back(handoff::handOff(socket, {{text}, "", {}}));
        std::vector<std::string> all = notLinks;
        all.push_back("https://www.example.com/after");
        results.push_back(handoff::handOff(socket, {all, "", {}}));
        return results;
    });
    ASSERT_TRUE(
        turnEventLoopUntil([&] { return sent.wait_for(0ms) == std::future_status::ready; }));
    for (const handoff::HandoffResult& result : sent.get())
        EXPECT_EQ(result.outcome, handoff::HandoffOutcome::Delivered) << result.error;

    const QStringList byRule{u"--profile-directory=Profile 3"_s,
                             u"https://www.example.com/after"_s};
    ASSERT_TRUE(launchedWith(byRule)) << launches().size() << " launches";
    EXPECT_EQ(launches(), QList<QStringList>{byRule});
    EXPECT_FALSE(application.prompt().isOpen());
}

// A source window's title and the links themselves never reach the log in the clear: through
// the real log of the Linux desktop, by rule and through the prompt. The title is logged, as
// a private argument, so the redaction is what keeps it out.
TEST_F(HostileInputTest, WindowTitlesAndLinksStayOutOfTheLog) {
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
    Platform platform{.windows = real.windows,
                      .workspace = real.workspace,
                      .runningApplications = real.runningApplications,
                      .eventState = real.eventState,
                      .keyboardLayout = real.keyboardLayout,
                      .loginItem = real.loginItem,
                      .log = log,
                      .clock = real.clock,
                      .fileSystem = real.fileSystem,
                      .windowActivation = real.windowActivation,
                      .conventions = real.conventions,
                      .windowPresence = real.windowPresence,
                      .statusArea = real.statusArea};
    const QString ruleLink = u"https://rule.example/doc?token="_s + marker;
    const QString promptLink = u"https://prompt.example/doc?token="_s + marker;
    KeptQtMessages::messages.clear();
    testing::internal::CaptureStderr();
    {
        KeptQtMessages qtMessages;
        InMemoryStorage storage;
        Application application(platform, storage,
                                {.translucentWindows = true, .showTrayIcon = false});
        application.store().setPinned({{u"rule.example"_s, u"com.google.Chrome:Profile 3"_s}});

        application.openLinks({ruleLink}, {getpid()});
        EXPECT_TRUE(launchedWith({u"--profile-directory=Profile 3"_s, ruleLink}));
        application.openLinks({promptLink}, {getpid()});
        EXPECT_TRUE(turnEventLoopUntil([&] { return application.prompt().isOpen(); }));
        if (application.prompt().isOpen()) {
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
        EXPECT_FALSE(message.render(false).contains(marker)) << message.render(false).toStdString();
        for (const LogArgument& argument : message.arguments)
            titleGivenPrivately |= argument.text.contains(marker) && argument.isPrivate;
    }
    EXPECT_TRUE(titleGivenPrivately) << "the test reads no title, or the title is not logged";
    EXPECT_FALSE(written.contains(marker)) << written.toStdString();
    for (const QString& text : KeptQtMessages::messages)
        EXPECT_FALSE(text.contains(marker)) << text.toStdString();
}
