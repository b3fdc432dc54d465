// The real alert of a link that didn't open in its profile, answered by keyboard, mouse, its
// window's close and the application's quit.
#include "LinuxTestDesktop.h"
#include "RefusingChooser.h"
#include "Screenshot.h"
#include "TaskRunner.h"
#include "app/browsers/BrowserRegistry.h"
#include "app/routing/LinkFailures.h"
#include "app/routing/MessageBoxAlerts.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

const QString failedLink = u"https://example.org/signin?once=1"_s;
const QString chromeID = u"com.google.Chrome"_s;
const QString chromeLocation = LinuxTestDesktop::entryLocation(LinuxTestDesktop::chromeID);
const QString firefoxLocation = LinuxTestDesktop::entryLocation(LinuxTestDesktop::firefoxID);

// The message boxes, and what each of them answered.
class RecordedAlerts final : public Alerts {
public:
    QCoro::Task<int> run(Alert alert) override {
        const int answer = co_await boxes.run(std::move(alert));
        answers.append(answer);
        co_return answer;
    }
    MessageBoxAlerts boxes;
    QList<int> answers;
};

QMessageBox* openAlert() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

QAbstractButton* button(QMessageBox& box, const QString& title) {
    for (QAbstractButton* candidate : box.buttons()) {
        if (candidate->text() == title)
            return candidate;
    }
    ADD_FAILURE() << "no button " << title.toStdString();
    return nullptr;
}

// Google Chrome couldn't open its profile; Firefox is installed too.
struct FailedOpen {
    FailedOpen() {
        EXPECT_TRUE(home.isValid());
        desktop.installChromeWithThreeProfiles();
        desktop.installFirefox();
        QGuiApplication::clipboard()->clear();
    }
    ~FailedOpen() {
        // A box left open by a failed check must not answer into the next case.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(window))
                delete window;
        }
    }

    // Shows the alert; `handled` once its answer has been acted on.
    QCoro::Task<> showAlert() {
        Browser* chrome = registry.browser(chromeID);
        Browser* firefox = registry.browser(BrowserProfile::firefoxBrowserID);
        const PlatformError refused{u"corvane.linux"_s, 2, u"The profile “Home” is in use."_s};
        co_await failures.openFailed(refused, *Url::fromString(failedLink), *chrome, firefox);
        handled = true;
    }
    QStringList openedIn() const {
        QStringList locations;
        for (const auto& open : desktop.apps.urlOpens()) {
            EXPECT_EQ(open.urls, QStringList{failedLink});
            locations.append(open.location);
        }
        return locations;
    }

    QTemporaryDir home;
    LinuxTestDesktop desktop{home.path()};
    RefusingChooser chooser;
    BrowserRegistry registry{desktop.platform(), chooser};
    RecordedAlerts alerts;
    LinkFailures failures{alerts};
    bool handled = false;
};

} // namespace

TEST(FailureAlert, ShowsEachButtonInItsRole) {
    FailedOpen scene;
    QCoro::Task<> shown = scene.showAlert();
    QMessageBox* box = openAlert();
    ASSERT_TRUE(box);
    const QList<std::pair<QString, QMessageBox::ButtonRole>> roles{
        {u"Open in Google Chrome Anyway"_s, QMessageBox::AcceptRole},
        {u"Open in Firefox"_s, QMessageBox::AcceptRole},
        {u"Copy Link"_s, QMessageBox::ActionRole},
        {u"Cancel"_s, QMessageBox::RejectRole},
    };
    ASSERT_EQ(box->buttons().size(), roles.size());
    for (const auto& [title, role] : roles) {
        QAbstractButton* shownButton = button(*box, title);
        ASSERT_TRUE(shownButton);
        EXPECT_EQ(box->buttonRole(shownButton), role) << title.toStdString();
    }
    EXPECT_EQ(box->defaultButton(), button(*box, u"Open in Google Chrome Anyway"_s));
    EXPECT_EQ(box->escapeButton(), button(*box, u"Cancel"_s));
    saveScreenshot(*box, u"alert-open-failed.png"_s);
}

// Every way of answering gives its button's place in the alert, wherever the desktop puts it,
// and Escape and the window's close are Cancel: nothing opened, nothing copied.
TEST(FailureAlert, EachAnswerIsItsButtons) {
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        int expected;
        QStringList opened;
        QString copied;
    };
    const QList<Case> cases{
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, 3, {}, {}},
        {"the window's close", [](QMessageBox& box) { box.close(); }, 3, {}, {}},
        {"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, 0,
         {chromeLocation}, {}},
        {"Open in Firefox", [](QMessageBox& box) { button(box, u"Open in Firefox"_s)->click(); }, 1,
         {firefoxLocation}, {}},
        {"Copy Link", [](QMessageBox& box) { button(box, u"Copy Link"_s)->click(); }, 2, {}, failedLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailedOpen scene;
        QCoro::Task<> shown = scene.showAlert();
        QMessageBox* box = openAlert();
        ASSERT_TRUE(box);
        c.answer(*box);
        const bool handled = turnEventLoopUntil([&] { return scene.handled; });
        EXPECT_TRUE(handled) << "no answer";
        if (!handled)
            continue;
        EXPECT_EQ(scene.alerts.answers, QList<int>{c.expected});
        EXPECT_EQ(scene.openedIn(), c.opened);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
        EXPECT_FALSE(openAlert());
    }
}

// Quitting ends the event loop with the alert up: asked of the windows, the box closes as
// Cancel; ended without asking them, the box is answered as Cancel all the same. Either way the
// link's handling ends before the application does.
TEST(FailureAlert, QuittingAnswersCancelAndEndsTheEventLoop) {
    const QList<std::pair<const char*, std::function<void()>>> quits{
        {"quit", [] { QCoreApplication::quit(); }},
        {"exit", [] { QCoreApplication::exit(0); }},
    };
    for (const auto& [name, quit] : quits) {
        SCOPED_TRACE(name);
        FailedOpen scene;
        QCoro::Task<> shown = scene.showAlert();
        ASSERT_TRUE(openAlert());
        QTimer::singleShot(0, qApp, quit);
        // A quit the alert refuses leaves the loop running: ended here, failing the test.
        QTimer refused;
        refused.setSingleShot(true);
        QObject::connect(&refused, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        refused.start(5000);
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_EQ(scene.alerts.answers, QList<int>{3});
        EXPECT_TRUE(scene.handled) << "the link's handling ended before the application";
        EXPECT_TRUE(scene.desktop.apps.urlOpens().isEmpty());
        EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(openAlert());
    }
}
