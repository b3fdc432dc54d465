#include "app/settings/UpdateSettings.h"
#include "Screenshot.h"

#include "QtPrinters.h"
#include "ScriptedUpdateService.h"
#include "app/updates/AppUpdater.h"
#include "app/updates/UnconfiguredUpdateService.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyleFactory>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvane {
namespace {

const AppInfo version{u"2.10.1"_s, u"214"_s};

// The tab over an updater over a scripted service.
struct Tab {
    explicit Tab(ScriptedUpdateService::Properties properties = {})
        : service(properties), updater(service, version), page(updater, version, u"menu bar menu"_s) {}

    QCheckBox* checks() { return page.findChild<QCheckBox*>(u"checksAutomatically"_s); }
    QCheckBox* downloads() { return page.findChild<QCheckBox*>(u"downloadsAutomatically"_s); }
    QPushButton* check() { return page.findChild<QPushButton*>(u"checkForUpdates"_s); }

    ScriptedUpdateService service;
    AppUpdater updater;
    UpdateSettings page;
};

TEST(UpdateSettingsTest, TogglesShowTheServiceAndWriteToIt) {
    Tab tab({true, true, false, true});
    EXPECT_TRUE(tab.checks()->isChecked());
    EXPECT_FALSE(tab.downloads()->isChecked());

    tab.downloads()->click();
    EXPECT_TRUE(tab.service.automaticallyDownloadsUpdates());
    tab.checks()->click();
    EXPECT_FALSE(tab.service.automaticallyChecksForUpdates());
    EXPECT_FALSE(tab.checks()->isChecked());

    // A change the service makes by itself shows too.
    tab.service.setAutomaticallyDownloadsUpdates(false);
    EXPECT_FALSE(tab.downloads()->isChecked());
}

TEST(UpdateSettingsTest, DownloadToggleNeedsAutomaticChecksAndPermission) {
    struct Case {
        bool checks;
        bool allowed;
        bool enabled;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false},
                         Case{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "checks " << c.checks << " allowed " << c.allowed);
        Tab tab({true, c.checks, false, c.allowed});
        EXPECT_EQ(tab.downloads()->isEnabled(), c.enabled);
    }
}

TEST(UpdateSettingsTest, TurningChecksOffAndOnAgainEnablesDownloadsOnlyWhenAllowed) {
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(testing::Message() << "allowed " << allowed);
        Tab tab({true, true, false, true});
        tab.checks()->click();
        EXPECT_FALSE(tab.downloads()->isEnabled());
        tab.service.setAllowsAutomaticDownloads(allowed);
        tab.checks()->click();
        EXPECT_TRUE(tab.service.automaticallyChecksForUpdates());
        EXPECT_EQ(tab.downloads()->isEnabled(), allowed);
    }
}

TEST(UpdateSettingsTest, CheckButtonStartsTheUsersCheckAndRestsWhileOneRuns) {
    Tab tab;
    ASSERT_TRUE(tab.check()->isEnabled());
    tab.check()->click();
    EXPECT_EQ(tab.service.checks, 1);

    tab.service.setCanCheckForUpdates(false);
    EXPECT_FALSE(tab.check()->isEnabled());
    tab.check()->click();
    EXPECT_EQ(tab.service.checks, 1);

    tab.service.setCanCheckForUpdates(true);
    EXPECT_TRUE(tab.check()->isEnabled());
}

TEST(UpdateSettingsTest, ShowsTheVersionAndWhatAutomaticUpdatesDo) {
    Tab tab;
    EXPECT_EQ(tab.page.findChild<QLabel*>(u"version"_s)->text(), u"2.10.1 (214)"_s);
    QStringList texts;
    for (const QLabel* label : tab.page.findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(
        u"Corvane checks once a day. When it finds a new version, the menu bar menu offers the "
        u"update, with its release notes. An update that downloads automatically installs when "
        u"Corvane quits, for example when you log out."_s))
        << texts.join(u" | "_s).toStdString();
    EXPECT_TRUE(texts.contains(u"Version"_s));
    EXPECT_EQ(tab.page.size(), QSize(520, 500));
}

// A build without an update feed can't check: nothing it offers springs back or waits
// greyed without a word, and the footer speaks of the desktop's own menu.
TEST(UpdateSettingsTest, WithoutAFeedNothingIsOfferedAndTheTabSaysWhy) {
    UnconfiguredUpdateService service;
    AppUpdater updater(service, version);
    UpdateSettings page(updater, version, u"tray menu"_s);
    auto* checks = page.findChild<QCheckBox*>(u"checksAutomatically"_s);
    EXPECT_FALSE(checks->isChecked());
    EXPECT_FALSE(checks->isEnabled());
    EXPECT_FALSE(page.findChild<QCheckBox*>(u"downloadsAutomatically"_s)->isEnabled());
    EXPECT_FALSE(page.findChild<QPushButton*>(u"checkForUpdates"_s)->isEnabled());
    const auto* why = page.findChild<QLabel*>(u"limitation"_s);
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->text().contains(u"built without an update feed"_s));
    QStringList texts;
    for (const QLabel* label : page.findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_FALSE(texts.join(u'\n').contains(u"checks once a day"_s));
    page.show();
    QCoreApplication::sendPostedEvents();
    saveScreenshot(page, u"settings-updates-without-feed.png"_s);

    // A copy that works has nothing to explain, and names the desktop's own menu.
    ScriptedUpdateService working;
    AppUpdater workingUpdater(working, version);
    UpdateSettings workingPage(workingUpdater, version, u"tray menu"_s);
    EXPECT_FALSE(workingPage.findChild<QLabel*>(u"limitation"_s));
    EXPECT_TRUE(workingPage.findChild<QCheckBox*>(u"checksAutomatically"_s)->isEnabled());
    texts.clear();
    for (const QLabel* label : workingPage.findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.join(u'\n').contains(u"the tray menu offers the update"_s));
}

// The picture in the docs: automatic checks on, downloads allowed but off.
TEST(UpdateSettingsTest, Screenshot) {
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    Tab tab({true, true, false, true});
    tab.page.show();
    // The scroll area sizes its content once the posted layout requests are through.
    QCoreApplication::sendPostedEvents();
    saveScreenshot(tab.page, u"settings-updates.png"_s);
    EXPECT_EQ(tab.page.size(), QSize(520, 500));
}

} // namespace
} // namespace corvane
