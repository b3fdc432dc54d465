#include "QtPrinters.h"
#include "TaskRunner.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/SettingsWindow.h"
#include "kit/InMemoryStorage.h"
#include "kit/Store.h"
#include "platform/sim/SimulatedMac.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

class GeneralSettingsTest : public testing::Test {
protected:
    // What a row shows: its label's text, or its button's.
    QString shown(const QString& row) const {
        auto* stack = general.findChild<QStackedWidget*>(row);
        EXPECT_TRUE(stack) << row.toStdString();
        if (!stack)
            return {};
        if (auto* button = qobject_cast<QPushButton*>(stack->currentWidget()))
            return u"["_s + button->text() + u"]"_s;
        return qobject_cast<QLabel*>(stack->currentWidget())->text();
    }
    QCheckBox* box(const QString& name) const { return general.findChild<QCheckBox*>(name); }

    sim::SimulatedMac mac;
    InMemoryStorage storage;
    Store store{storage};
    GeneralSettings general{store, mac.platform()};
};

} // namespace

TEST_F(GeneralSettingsTest, TheDefaultBrowserRowProbesHttpsOnly) {
    const QString self = mac.apps.mainBundleID();
    general.refresh();
    EXPECT_EQ(shown(u"defaultBrowser"_s), u"[Make Default]"_s);
    mac.apps.setDefaultHandler(u"https"_s, self);
    general.refresh();
    EXPECT_EQ(shown(u"defaultBrowser"_s), u"Corvane ✓"_s) << "https alone is enough";

    // http refused: https is still tried, and the row shows the outcome.
    mac.apps.setDefaultHandler(u"https"_s, QString());
    general.refresh();
    mac.apps.refusedDefaultSchemes = {u"http"_s};
    runTask(general.makeDefault());
    EXPECT_EQ(mac.apps.applicationToOpen(QUrl(u"https://example.org/"_s)), self);
    EXPECT_EQ(shown(u"defaultBrowser"_s), u"Corvane ✓"_s);
    EXPECT_FALSE(general.findChild<QLabel*>(u"defaultBrowserCaveat"_s)->isVisibleTo(&general));

    mac.apps.caveat = u"$BROWSER names “lynx”."_s;
    general.refresh();
    EXPECT_TRUE(general.findChild<QLabel*>(u"defaultBrowserCaveat"_s)->isVisibleTo(&general));
}

TEST_F(GeneralSettingsTest, AccessIsAskedForAndShownWhenCorvaneComesBack) {
    mac.accessibility.setTrusted(false);
    general.refresh();
    EXPECT_EQ(shown(u"accessibility"_s), u"[Grant…]"_s);
    general.findChild<QPushButton*>(u"grantAccess"_s)->click();
    EXPECT_EQ(mac.accessibility.promptCount(), 1);
    ASSERT_EQ(mac.apps.openedURLs().size(), 1);
    EXPECT_EQ(mac.apps.openedURLs()[0].toString(),
              u"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"_s);
    mac.accessibility.setTrusted(true);
    general.refresh();  // what becoming active again does
    EXPECT_EQ(shown(u"accessibility"_s), u"Granted ✓"_s);
}

TEST(GeneralSettingsElsewhere, WhereTitlesCantBeReadThereIsNoButton) {
    sim::SimulatedMac mac;
    mac.accessibility.setTrusted(false);
    DesktopConventions withoutTitles = sim::SimulatedMac::conventions;
    withoutTitles.accessibilitySettingsURL.clear();
    withoutTitles.titlesUnreadable = u"Titles can’t be read here."_s;
    Platform& p = mac.platform();
    Platform platform{p.accessibility, p.appleScript, p.workspace, p.runningApplications, p.windowServer,
                      p.eventState, p.keyboardLayout, p.loginItem, p.log, p.clock, p.fileSystem,
                      withoutTitles, p.activation};
    InMemoryStorage storage;
    Store store(storage);
    GeneralSettings general(store, platform);
    general.refresh();
    auto* stack = general.findChild<QStackedWidget*>(u"accessibility"_s);
    EXPECT_EQ(qobject_cast<QLabel*>(stack->currentWidget())->text(), u"Titles can’t be read here."_s);
    EXPECT_FALSE(qobject_cast<QPushButton*>(stack->currentWidget()));
}

TEST_F(GeneralSettingsTest, LaunchAtLoginAndTheNewWindowDefault) {
    general.refresh();
    QCheckBox* login = box(u"launchAtLogin"_s);
    EXPECT_FALSE(login->isChecked());
    login->click();
    EXPECT_EQ(mac.loginItem.status(), LoginItem::Status::enabled);
    // A failed change says nothing; the next refresh shows the real state.
    mac.loginItem.setError(PlatformError{u"SMAppServiceErrorDomain"_s, 1, u"no"_s});
    login->click();
    EXPECT_FALSE(login->isChecked());
    general.refresh();
    EXPECT_TRUE(login->isChecked());

    box(u"defaultNewWindow"_s)->click();
    EXPECT_TRUE(store.defaultNewWindow());
    store.setDefaultNewWindow(false);
    EXPECT_FALSE(box(u"defaultNewWindow"_s)->isChecked()) << "the Store's change redraws the tab";
}

TEST(SettingsWindowTest, TabsTitleSizeAndWhatSurvivesClosing) {
    QList<SettingsWindow::Tab> tabs;
    for (const auto& [label, id] : {std::pair{u"General"_s, u"general"_s}, {u"Profiles"_s, u"profiles"_s},
                                   {u"Rules"_s, u"rules"_s}, {u"Updates"_s, u"updates"_s}})
        tabs.append({label, id, u"preferences-system"_s, new QWidget});
    SettingsWindow window(tabs);
    window.present();
    EXPECT_EQ(window.windowTitle(), u"General"_s);
    EXPECT_EQ(window.tabs()->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(window.tabs()->widget(i)->size(), QSize(520, 500));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "not resizable";
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);

    window.select(u"rules"_s);
    EXPECT_EQ(window.windowTitle(), u"Rules"_s);
    window.move(window.pos() + QPoint(40, 30));
    const QPoint place = window.pos();
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.present();
    EXPECT_EQ(window.currentIdentifier(), u"rules"_s);
    EXPECT_EQ(window.windowTitle(), u"Rules"_s);
    EXPECT_EQ(window.pos(), place);
}
