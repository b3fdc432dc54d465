#include "app/updates/FeedUpdateService.h"
#include "Screenshot.h"

#include "InstallationFixture.h"
#include "LoopbackHttpsServer.h"
#include "QtPrinters.h"
#include "TestKeyPair.h"
#include "app/updates/AppUpdater.h"
#include "app/updates/UpdateWindow.h"
#include "kit/InMemoryStorage.h"
#include "kit/UtcDateTime.h"
#include "scripted/SimClock.h"
#include "scripted/SimLog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <sodium.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace corvane {
namespace {

using Choice = UpdateWindow::Choice;
using State = UpdateWindow::State;

// A feed of one release with its download, both served by the loopback server.
struct Release {
    QByteArray version = "2.0";
    QByteArray notes = "<p>Faster <b>links</b>.</p>";
    QByteArray archive = {};
    QByteArray signature = {};
    qint64 declaredLength = -1; // the archive's own length unless set
};

class FeedUpdateServiceTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        ASSERT_TRUE(work.isValid());
        network.setProxy(QNetworkProxy::NoProxy);
        if (const QString why = server.start(work.path()); !why.isEmpty())
            GTEST_SKIP() << "no loopback https server: " << why.toStdString();
        ssl.setCaCertificates({server.certificate});
        root = QDir(work.path()).filePath(u"corvane"_s);
        ASSERT_TRUE(InstallationFixture::makeTree(root, u"1.0"_s));
        ASSERT_TRUE(InstallationFixture::makeTree(QDir(work.path()).filePath(u"next"_s), u"2.0"_s));
        nextArchive = InstallationFixture::archive(QDir(work.path()).filePath(u"next"_s));
        ASSERT_FALSE(nextArchive.isEmpty());
        // Scheduled checks only where a test turns them on.
        settings.setValue(updatekeys::checksAutomatically, false);
        wallStart = utcDateTime(QDate(2026, 12, 16), QTime(9, 0));
        clockStart = clock.now();
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const QString& line : log.lines(u"Updates"_s))
                std::cerr << "log: " << line.toStdString() << "\n";
        }
        updater.reset();
        service.reset();
    }

    void serve(Release release) {
        if (release.archive.isNull())
            release.archive = nextArchive;
        if (release.signature.isNull())
            release.signature = keys.sign(release.archive);
        const qint64 length =
            release.declaredLength >= 0 ? release.declaredLength : release.archive.size();
        const QByteArray feed =
            R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:corvane=")" + Appcast::namespaceURI().toUtf8() + R"(">
<channel><title>Corvane</title><item>
<corvane:version>)" + release.version + R"(</corvane:version>
<description>)" + QString::fromUtf8(release.notes).toHtmlEscaped().toUtf8() + R"(</description>
<enclosure url=")" + server.url(u"/corvane.tar"_s).toEncoded() + R"(" length=")" +
            QByteArray::number(length) + R"(" type="application/x-tar" corvane:signature=")" +
            release.signature.toBase64() + R"("/>
</item></channel></rss>
)";
        server.responses["/feed.xml"] = LoopbackServer::response("200 OK", feed);
        server.responses["/corvane.tar"] = LoopbackServer::response("200 OK", release.archive);
    }

    void make(UpdateInstallation::Kind kind = UpdateInstallation::Kind::user) {
        FeedUpdateService::Environment environment{
            .network = network,
            .settings = settings,
            .clock = clock,
            .log = logger,
            .wallClock = [this] {
                return wallStart.addMSecs(
                    std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - clockStart)
                        .count());
            },
            .applicationInFocus = [this] { return inFocus; },
            .quitApplication = [this] { ++quits; },
            .currentVersion = u"1.0"_s,
            .systemVersion = u"2.36"_s,
            .publicKeyBase64 = keys.publicBase64(),
            .downloadFolder = QDir(work.path()).filePath(u"cache/updates"_s),
            .installation = kind == UpdateInstallation::Kind::user
                                ? UpdateInstallation::detect(root + u"/bin"_s)
                                : UpdateInstallation(kind, root),
            .ssl = ssl,
        };
        service = std::make_unique<FeedUpdateService>(std::move(environment));
        updater = std::make_unique<AppUpdater>(*service, server.url(u"/feed.xml"_s).toString());
    }

    // Turns the schedule off as the `count`th check ends, so the test sees exactly that many.
    void stopScheduleAfter(int count) {
        QObject::connect(service.get(), &FeedUpdateService::checkFinished, service.get(),
                         [this, count] {
                             if (++checksFinished == count)
                                 service->setAutomaticallyChecksForUpdates(false);
                         });
    }

    // Runs the event loop until `done` or ten seconds have passed.
    template <class F> bool waitFor(F done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

    bool waitForState(State state) {
        return waitFor([&] { return service->window() && service->window()->state() == state; });
    }

    void choose(Choice choice) {
        ASSERT_TRUE(service->window());
        Q_EMIT service->window()->chosen(choice);
    }

    // The user's own check, run until the window shows `state`.
    void userCheck(State expected) {
        ASSERT_TRUE(updater->canCheckForUpdates());
        updater->controller().checkForUpdates();
        ASSERT_TRUE(waitForState(expected))
            << "window state " << (service->window() ? int(service->window()->state()) : -1);
    }

    int requestsFor(const QByteArray& path) const { return int(server.requested.count(path)); }

    QStringList filesIn(const QString& folder) const {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }
    QString downloads() const { return QDir(work.path()).filePath(u"cache/updates"_s); }

    QTemporaryDir work;
    QNetworkAccessManager network;
    LoopbackServer server;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    TestKeyPair keys;
    InMemoryStorage settings;
    sim::SimClock clock;
    sim::SimLog log;
    Logger logger{log, u"Updates"_s};
    QDateTime wallStart;
    std::chrono::nanoseconds clockStart{};
    bool inFocus = false;
    int quits = 0;
    int checksFinished = 0;
    QString root;
    QByteArray nextArchive;
    std::unique_ptr<FeedUpdateService> service;
    std::unique_ptr<AppUpdater> updater;
};

TEST_F(FeedUpdateServiceTest, AFindWhileTheUserWorksElsewhereIsOfferedByTheMenu) {
    serve({});
    settings.setValue(updatekeys::checksAutomatically, true);
    make();
    stopScheduleAfter(1);
    ASSERT_TRUE(waitFor([&] { return checksFinished == 1; }));
    EXPECT_EQ(updater->pendingUpdateVersion(), u"2.0"_s);
    EXPECT_TRUE(!service->window() || !service->window()->isVisible());
    // Never checked before: the first check came a minute after start.
    ASSERT_FALSE(clock.sleeps().isEmpty());
    EXPECT_EQ(clock.sleeps().first(), FeedUpdateService::firstCheckDelay);
    EXPECT_EQ(settings.value(updatekeys::lastCheckTime).toDateTime(),
              wallStart.addSecs(60));

    // The menu's item runs the user's check: the window shows the update, the offer goes.
    userCheck(State::available);
    EXPECT_EQ(updater->pendingUpdateVersion(), std::nullopt);
    EXPECT_TRUE(service->window()->isVisible());
    EXPECT_TRUE(service->window()->detail().contains(u"Corvane 2.0 is available"_s));
}

TEST_F(FeedUpdateServiceTest, AFindWhileCorvaneHasTheFocusShowsTheWindow) {
    serve({.notes = "<p>Faster</p><script>document.write('owned')</script>"
                    "<img src=\"https://tracker.example/pixel.png\"><style>p{}</style>"});
    settings.setValue(updatekeys::checksAutomatically, true);
    inFocus = true;
    make();
    stopScheduleAfter(1);
    ASSERT_TRUE(waitForState(State::available));
    EXPECT_EQ(updater->pendingUpdateVersion(), std::nullopt);
    const QString notes = service->window()->notes()->toPlainText();
    EXPECT_TRUE(notes.contains(u"Faster"_s));
    EXPECT_FALSE(notes.contains(u"owned"_s) || notes.contains(u"document"_s));
    EXPECT_FALSE(service->window()->notes()->toHtml().contains(u"tracker"_s));

    // Remind Me Later ends the session: the window goes, nothing is offered.
    choose(Choice::later);
    EXPECT_FALSE(service->window()->isVisible());
    EXPECT_EQ(updater->pendingUpdateVersion(), std::nullopt);
}

TEST_F(FeedUpdateServiceTest, TheSameVersionIsNoUpdate) {
    serve({.version = "1.0"});
    make();
    userCheck(State::upToDate);
    EXPECT_EQ(service->window()->detail(), u"Corvane 1.0 is the newest version available."_s);
    EXPECT_TRUE(updater->canCheckForUpdates());
}

TEST_F(FeedUpdateServiceTest, ABadFeedIsReportedAndTheNextCheckCanRun) {
    for (const QByteArray& response :
         {LoopbackServer::response("200 OK", "<rss><channel><item>"),
          LoopbackServer::response("200 OK", "not xml at all"),
          LoopbackServer::response("500 Internal Server Error", "down")}) {
        server.responses["/feed.xml"] = response;
        make();
        userCheck(State::failed);
        EXPECT_EQ(service->window()->heading(), u"Update check failed"_s);
        EXPECT_TRUE(updater->canCheckForUpdates());
        EXPECT_EQ(updater->pendingUpdateVersion(), std::nullopt);
    }
}

TEST_F(FeedUpdateServiceTest, NoSecondCheckWhileOneRuns) {
    serve({});
    make();
    updater->controller().checkForUpdates();
    EXPECT_FALSE(updater->canCheckForUpdates());
    updater->controller().checkForUpdates();
    ASSERT_TRUE(waitForState(State::available));
    EXPECT_TRUE(updater->canCheckForUpdates());
    EXPECT_EQ(requestsFor("/feed.xml"), 1);
}

TEST_F(FeedUpdateServiceTest, AVerifiedUpdateInstallsWhenCorvaneQuits) {
    serve({.notes = "<h3>What’s new</h3><ul><li>Firefox profiles, native, Flatpak and Snap.</li>"
                    "<li>Links open in the profile a rule names even while the prompt is up.</li>"
                    "<li>Fewer wake-ups while idle.</li></ul>"});
    make();
    userCheck(State::available);
    saveScreenshot(*service->window(), u"update-window.png"_s);
    choose(Choice::install);
    ASSERT_TRUE(waitForState(State::ready));
    EXPECT_EQ(service->downloadedVersion(), u"2.0"_s);
    EXPECT_TRUE(InstallationFixture::programText(root).contains(u"1.0"_s)); // not before quitting

    choose(Choice::quitAndInstall);
    EXPECT_EQ(quits, 1);
    service->installDownloadedUpdate();
    EXPECT_TRUE(InstallationFixture::programText(root).contains(u"2.0"_s));
    EXPECT_EQ(filesIn(downloads()), QStringList());
    EXPECT_EQ(service->downloadedVersion(), std::nullopt);
}

// Only the archive is signed, not the feed that names its version: a validly signed older
// release, or this very one, offered as 2.0 downloads and verifies, but is refused when it
// would be installed, and the copy that runs stays as it was.
TEST_F(FeedUpdateServiceTest, AnOlderSignedReleaseOfferedAsNewerIsNotInstalled) {
    for (const QString& version : {u"0.9"_s, u"1.0"_s}) {
        SCOPED_TRACE(version.toStdString());
        const QString tree = QDir(work.path()).filePath(u"release-"_s + version);
        ASSERT_TRUE(InstallationFixture::makeTree(tree, version));
        serve({.version = "2.0", .archive = InstallationFixture::archive(tree)});
        make();
        userCheck(State::available);
        choose(Choice::install);
        ASSERT_TRUE(waitForState(State::ready));
        EXPECT_EQ(service->downloadedVersion(), u"2.0"_s);

        service->installDownloadedUpdate();
        EXPECT_EQ(InstallationFixture::programText(root), u"#!/bin/sh\necho 1.0\n"_s);
        EXPECT_EQ(UpdateInstallation::recordedVersion(root), u"1.0"_s);
        EXPECT_EQ(filesIn(downloads()), QStringList());
        EXPECT_EQ(service->downloadedVersion(), std::nullopt);
        EXPECT_EQ(log.lines(u"Updates"_s).filter(u"Could not install"_s).value(0),
                  u"Could not install the update offered as Corvane 2.0: the update is Corvane "
                  u"%1, which is not newer than the running 1.0"_s.arg(version));
        log.clear();
    }
}

TEST_F(FeedUpdateServiceTest, ABadDownloadIsDeletedAndNothingInstalls) {
    TestKeyPair otherKeys;
    const struct {
        const char* why;
        Release release;
        QString heading;
    } cases[] = {
        {"signed with another key", {.signature = otherKeys.sign(nextArchive)},
         u"The update was deleted"_s},
        {"cut short", {.declaredLength = nextArchive.size() + 4096}, u"Update failed"_s},
    };
    for (const auto& c : cases) {
        serve(c.release);
        make();
        userCheck(State::available);
        choose(Choice::install);
        ASSERT_TRUE(waitForState(State::failed)) << c.why;
        EXPECT_EQ(service->window()->heading(), c.heading) << c.why;
        EXPECT_EQ(filesIn(downloads()), QStringList()) << c.why;
        EXPECT_EQ(service->downloadedVersion(), std::nullopt) << c.why;
        service->installDownloadedUpdate();
        EXPECT_TRUE(InstallationFixture::programText(root).contains(u"1.0"_s)) << c.why;
        EXPECT_TRUE(updater->canCheckForUpdates()) << c.why;
    }
}

TEST_F(FeedUpdateServiceTest, APackagedCopyIsUpdatedByThePackageManager) {
    serve({});
    make(UpdateInstallation::Kind::package);
    EXPECT_FALSE(updater->allowsAutomaticDownloads());
    ASSERT_TRUE(service->limitation());
    EXPECT_TRUE(service->limitation()->contains(u"package manager updates this copy"_s));
    service->setAutomaticallyDownloadsUpdates(true);
    EXPECT_FALSE(updater->downloadsAutomatically());

    userCheck(State::available);
    choose(Choice::install);
    EXPECT_EQ(service->window()->state(), State::managedElsewhere);
    EXPECT_TRUE(service->window()->detail().contains(u"package manager"_s));
    EXPECT_EQ(requestsFor("/corvane.tar"), 0);
}

TEST_F(FeedUpdateServiceTest, ASkippedVersionIsNotOfferedByTheSchedule) {
    serve({});
    make();
    userCheck(State::available);
    choose(Choice::skip);
    EXPECT_EQ(settings.value(updatekeys::skippedVersion), u"2.0"_s);

    stopScheduleAfter(2);
    service->setAutomaticallyChecksForUpdates(true);
    ASSERT_TRUE(waitFor([&] { return checksFinished == 2; }));
    EXPECT_EQ(updater->pendingUpdateVersion(), std::nullopt);
    EXPECT_FALSE(service->window()->isVisible());
    // The user's own check still shows it.
    userCheck(State::available);
}

TEST_F(FeedUpdateServiceTest, ChecksOnceADayFromTheLastCheck) {
    serve({.version = "1.0"});
    settings.setValue(updatekeys::lastCheckTime, wallStart.addSecs(-(23 * 3600 + 30 * 60)));
    settings.setValue(updatekeys::checksAutomatically, true);
    make();
    stopScheduleAfter(2);
    ASSERT_TRUE(waitFor([&] { return checksFinished == 2; }));
    // Half an hour to the first check, then a day in waits of at most an hour.
    ASSERT_GE(clock.sleeps().size(), 25);
    EXPECT_EQ(clock.sleeps()[0], 30min);
    for (qsizetype i = 1; i <= 24; ++i)
        EXPECT_EQ(clock.sleeps()[i], 1h) << i;
    EXPECT_EQ(settings.value(updatekeys::lastCheckTime).toDateTime(),
              wallStart.addSecs(30 * 60 + 24 * 3600));
}

TEST_F(FeedUpdateServiceTest, NoScheduledCheckWhileTurnedOff) {
    serve({});
    make();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(clock.sleeps().isEmpty());
    EXPECT_EQ(requestsFor("/feed.xml"), 0);
    EXPECT_FALSE(updater->checksAutomatically());
}

TEST_F(FeedUpdateServiceTest, AnAutomaticDownloadWaitsQuietlyForQuit) {
    serve({});
    settings.setValue(updatekeys::checksAutomatically, true);
    settings.setValue(updatekeys::downloadsAutomatically, true);
    make();
    stopScheduleAfter(1);
    EXPECT_TRUE(updater->downloadsAutomatically());
    ASSERT_TRUE(waitFor([&] { return service->downloadedVersion().has_value(); }));
    EXPECT_EQ(updater->pendingUpdateVersion(), std::nullopt);
    EXPECT_TRUE(!service->window() || !service->window()->isVisible());
    service->installDownloadedUpdate();
    EXPECT_TRUE(InstallationFixture::programText(root).contains(u"2.0"_s));
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

// Notes are bounded before Qt lays them out: cut to a length, and tags nested deeper than any
// real notes taken out with their text kept. Ordinary notes pass as they are.
TEST(ReleaseNotes, HostileNotesAreBoundedBeforeTheyAreLaidOut) {
    const QString ordinary = u"<h2>2.1</h2><p>Faster &amp; <b>safer</b><br>and <i>smaller</i>.</p><ul><li>One</li></ul>"_s;
    EXPECT_EQ(ReleaseNotesView::sanitized(ordinary), ordinary);

    const auto depth = [](const QString& html) {
        int deepest = 0;
        int level = 0;
        static const QRegularExpression tag(u"<(/?)b>"_s);
        for (auto it = tag.globalMatch(html); it.hasNext();) {
            level += it.next().capturedView(1).isEmpty() ? 1 : -1;
            deepest = std::max(deepest, level);
        }
        return deepest;
    };
    const QString forty = u"<b>"_s.repeated(40) + u"deep"_s + u"</b>"_s.repeated(40) + u"<p>after</p>"_s;
    const QString bounded = ReleaseNotesView::sanitized(forty);
    EXPECT_EQ(depth(bounded), ReleaseNotesView::maxDepth);
    EXPECT_EQ(bounded.count(u"<b>"_s), bounded.count(u"</b>"_s));
    EXPECT_TRUE(bounded.contains(u"deep"_s));
    EXPECT_TRUE(bounded.endsWith(u"<p>after</p>"_s));

    // A megabyte of nested tags: what reaches the view is short and shallow (here: tags only).
    const QString huge = u"<b>"_s.repeated(350'000) + u"x"_s;
    const QString cut = ReleaseNotesView::sanitized(huge);
    EXPECT_LE(cut.size(), ReleaseNotesView::maxLength);
    EXPECT_LE(depth(cut), ReleaseNotesView::maxDepth);
    ReleaseNotesView view;
    view.setReleaseNotes(huge);
    EXPECT_TRUE(view.toPlainText().isEmpty());

    // Closing tags that close nothing open don't make room for more: "<b></i>" nests the bold
    // ones all the same.
    const QString unmatched = (u"<b>"_s + u"</i>"_s).repeated(1000) + u"x"_s;
    const QString shallow = ReleaseNotesView::sanitized(unmatched);
    EXPECT_LE(shallow.count(u"<b>"_s), ReleaseNotesView::maxDepth);
    EXPECT_EQ(shallow.count(u"</i>"_s), 0);
    EXPECT_TRUE(shallow.endsWith(u"x"_s));
    // The same over all the length notes may have: each closing tag that closes nothing is
    // told at once (looking for it down every open element took minutes).
    const QString filled = ReleaseNotesView::sanitized((u"<b>"_s + u"</i>"_s).repeated(150'000));
    EXPECT_LE(filled.count(u"<b>"_s), ReleaseNotesView::maxDepth);
    EXPECT_EQ(filled.count(u"</i>"_s), 0);
    // Notes cut at their bound inside an image's tag lose the tag too, though it has no ">".
    const QString cutInTag = ReleaseNotesView::sanitized(u"<p>Notes</p><img src=\"https://t.example/p.gif"_s);
    EXPECT_EQ(cutInTag, u"<p>Notes</p>"_s);
    // A closing tag for an element further out closes those inside it too.
    EXPECT_EQ(ReleaseNotesView::sanitized(u"<b><i>x</b>y"_s), u"<b><i>x</b>y"_s);
}

} // namespace
} // namespace corvane
