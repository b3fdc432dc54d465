#include "WindowProbes.h"
#include "LinuxTestDesktop.h"
#include "QtPrinters.h"
#include "Screenshot.h"
#include "TaskRunner.h"
#include "app/Application.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/SettingsWindow.h"
#include "kit/InMemoryStorage.h"
#include "kit/Store.h"

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {


class GeneralSettingsTest : public testing::Test {
protected:
    // What a row shows: its label's text, or its button's.
    QString shown(const QString& row) const { return shownIn(general, row); }
    QCheckBox* box(const QString& name) const { return general.findChild<QCheckBox*>(name); }

    LinuxTestDesktop desktop;
    InMemoryStorage storage;
    Store store{storage};
    GeneralSettings general{store, desktop.platform()};
};

} // namespace

TEST_F(GeneralSettingsTest, TheDefaultBrowserRowProbesHttpsOnly) {
    const QString self = desktop.apps.mainApplicationID();
    general.refresh();
    EXPECT_EQ(shown(u"defaultBrowser"_s), u"[Make Default]"_s);
    desktop.apps.setDefaultHandler(u"https"_s, self);
    general.refresh();
    EXPECT_EQ(shown(u"defaultBrowser"_s), u"Corvane ✓"_s) << "https alone is enough";

    // http refused: https is still tried, and the row shows the outcome.
    desktop.apps.setDefaultHandler(u"https"_s, QString());
    general.refresh();
    desktop.apps.refusedDefaultSchemes = {u"http"_s};
    runTask(general.makeDefault());
    EXPECT_EQ(desktop.apps.applicationToOpen(QUrl(u"https://example.org/"_s)), self);
    EXPECT_EQ(shown(u"defaultBrowser"_s), u"Corvane ✓"_s);
    EXPECT_FALSE(general.findChild<QLabel*>(u"defaultBrowserCaveat"_s)->isVisibleTo(&general));

    desktop.apps.caveat = u"$BROWSER names “lynx”."_s;
    general.refresh();
    EXPECT_TRUE(general.findChild<QLabel*>(u"defaultBrowserCaveat"_s)->isVisibleTo(&general));
}

// Titles read without asking (X11) show as granted; where they can't be read (most Wayland
// compositors) there is nothing to grant.
TEST_F(GeneralSettingsTest, TitlesReadOnX11AreGranted) {
    general.refresh();
    EXPECT_EQ(shown(u"accessibility"_s), u"Granted ✓"_s);
    EXPECT_FALSE(general.findChild<QLabel*>(u"titlesUnreadable"_s)->isVisibleTo(&general));
}

TEST(GeneralSettingsElsewhere, WhereTitlesCantBeReadThereIsNoButton) {
    LinuxTestDesktop desktop;
    desktop.windows.setTitlesReadable(false);
    InMemoryStorage storage;
    Store store(storage);
    GeneralSettings general(store, desktop.platform());
    general.refresh();
    EXPECT_EQ(shownIn(general, u"accessibility"_s), QString()) << "no button that can do nothing";
    auto* why = general.findChild<QLabel*>(u"titlesUnreadable"_s);
    EXPECT_TRUE(why->isVisibleTo(&general));
    EXPECT_EQ(why->text(),
              u"This desktop doesn’t let apps read the titles of other windows. Corvane suggests profiles from your earlier choices."_s);

    // A compositor that starts answering while General is open (KWin runs Corvane's script a
    // moment after the start) turns the row to granted by itself.
    general.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&general));
    desktop.windows.setTitlesReadable(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownIn(general, u"accessibility"_s) == u"Granted ✓"_s; }, 3000));
    EXPECT_FALSE(why->isVisibleTo(&general));
    EXPECT_EQ(desktop.windows.asks(), 0);
}

// Where Corvane takes the step itself (GNOME's Shell extension), the button asks for titles and
// opens nothing.
TEST(GeneralSettingsElsewhere, WhereCorvaneTurnsTitlesOnItselfTheButtonAsksAndOpensNothing) {
    LinuxTestDesktop desktop{QString(), linux_desktop::LinuxPlatform::withGnomeShellExtension(LinuxTestDesktop::conventions)};
    desktop.windows.setTitlesReadable(false);
    InMemoryStorage storage;
    Store store(storage);
    GeneralSettings general(store, desktop.platform());
    general.refresh();
    EXPECT_EQ(shownIn(general, u"accessibility"_s), u"[Turn On…]"_s);
    general.findChild<QPushButton*>(u"grantAccess"_s)->click();
    EXPECT_EQ(desktop.windows.asks(), 1);
    EXPECT_TRUE(desktop.apps.openedURLs().isEmpty());
    desktop.windows.setTitlesReadable(true);
    general.refresh();
    EXPECT_EQ(shownIn(general, u"accessibility"_s), u"Granted ✓"_s);
}

// Where held keys can't be read, General offers no key to choose and says what works instead.
TEST_F(GeneralSettingsTest, WhereHeldKeysAreHiddenNoKeyIsOffered) {
    DesktopConventions x11 = desktop.platform().conventions;
    x11.promptModifiers = {{Modifier::option, u"Alt"_s}, {Modifier::super, u"Super"_s}};
    DesktopConventions wayland = x11;
    wayland.promptModifierUnreadable = u"No held key reaches Corvane here."_s;
    Platform& p = desktop.platform();
    Platform readable{p.windows, p.workspace, p.runningApplications, p.eventState, p.keyboardLayout, p.loginItem,
                      p.log, p.clock, p.fileSystem, p.windowActivation, x11, p.windowPresence, p.statusArea};
    GeneralSettings onX11(store, readable);
    EXPECT_NE(onX11.findChild<QComboBox*>(u"promptModifier"_s), nullptr);
    EXPECT_EQ(onX11.findChild<QLabel*>(u"promptModifierUnreadable"_s), nullptr);
    Platform platform{p.windows, p.workspace, p.runningApplications, p.eventState, p.keyboardLayout, p.loginItem,
                      p.log, p.clock, p.fileSystem, p.windowActivation, wayland, p.windowPresence, p.statusArea};
    GeneralSettings onWayland(store, platform);
    EXPECT_EQ(onWayland.findChild<QComboBox*>(u"promptModifier"_s), nullptr);
    QLabel* unreadable = onWayland.findChild<QLabel*>(u"promptModifierUnreadable"_s);
    ASSERT_NE(unreadable, nullptr);
    EXPECT_EQ(unreadable->text(), wayland.promptModifierUnreadable);
}

// Where the desktop won't start a login item, the row says what to do instead; elsewhere nothing.
TEST_F(GeneralSettingsTest, LaunchAtLoginSaysWhereTheDesktopWontStartIt) {
    EXPECT_EQ(general.findChild<QLabel*>(u"loginCaveat"_s), nullptr);
    const QString line = u"Sway doesn’t start login applications by itself: to start Corvane at login, add “exec "
                         u"corvane” to ~/.config/sway/config."_s;
    desktop.loginItem.setCaveat(line);
    GeneralSettings onSway(store, desktop.platform());
    QLabel* caveat = onSway.findChild<QLabel*>(u"loginCaveat"_s);
    ASSERT_NE(caveat, nullptr);
    EXPECT_EQ(caveat->text(), line);
    EXPECT_TRUE(caveat->textInteractionFlags().testFlag(Qt::TextSelectableByMouse)) << "the line can be copied";
}

TEST_F(GeneralSettingsTest, LaunchAtLoginAndTheNewWindowDefault) {
    general.refresh();
    QCheckBox* login = box(u"launchAtLogin"_s);
    EXPECT_FALSE(login->isChecked());
    login->click();
    EXPECT_EQ(desktop.loginItem.status(), LoginItem::Status::enabled);
    // A failed change says nothing; the next refresh shows the real state.
    desktop.loginItem.setError(PlatformError{u"corvane.linux"_s, 1, u"The autostart entry couldn’t be written."_s});
    login->click();
    EXPECT_FALSE(login->isChecked());
    general.refresh();
    EXPECT_TRUE(login->isChecked());

    box(u"defaultNewWindow"_s)->click();
    EXPECT_TRUE(store.defaultNewWindow());
    store.setDefaultNewWindow(false);
    EXPECT_FALSE(box(u"defaultNewWindow"_s)->isChecked()) << "the Store's change redraws the tab";

    // Taking off tracking parameters: off until turned on.
    EXPECT_FALSE(box(u"stripsTracking"_s)->isChecked());
    box(u"stripsTracking"_s)->click();
    EXPECT_TRUE(store.stripsTracking());
    store.setStripsTracking(false);
    EXPECT_FALSE(box(u"stripsTracking"_s)->isChecked());
}

// A wrapped link opens as it came unless the user ticks the box under unwrapping, which only
// unwrapping makes available.
TEST_F(GeneralSettingsTest, OpeningTheLinkInsideIsOffAndNeedsUnwrapping) {
    QCheckBox* opensInside = box(u"opensUnwrappedLinks"_s);
    ASSERT_TRUE(opensInside);
    EXPECT_FALSE(opensInside->isChecked());
    EXPECT_TRUE(opensInside->isEnabled());
    opensInside->click();
    EXPECT_TRUE(store.opensUnwrappedLinks());
    EXPECT_TRUE(store.unwrapsLinks()) << "a box of its own";

    box(u"unwrapsLinks"_s)->click();
    EXPECT_FALSE(store.unwrapsLinks());
    EXPECT_FALSE(opensInside->isEnabled());
    store.setUnwrapsLinks(true);
    EXPECT_TRUE(opensInside->isEnabled()) << "the Store's change redraws the tab";
    store.setOpensUnwrappedLinks(false);
    EXPECT_FALSE(opensInside->isChecked());
}

TEST(SettingsWindowTest, TabsTitleSizeAndWhatSurvivesClosing) {
    QList<SettingsWindow::Tab> tabs;
    for (const auto& [label, id] : {std::pair{u"General"_s, u"general"_s}, {u"Profiles"_s, u"profiles"_s},
                                   {u"Rules"_s, u"rules"_s}, {u"Updates"_s, u"updates"_s}})
        tabs.append({label, id, u"preferences-system"_s, new QWidget});
    // Named for the task bar and the window switcher, whatever the tab.
    SettingsWindow window(tabs, LinuxTestDesktop::conventions.settingsWindowTitle);
    window.present();
    EXPECT_EQ(window.windowTitle(), u"Corvane Settings"_s);
    EXPECT_EQ(window.tabs()->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(window.tabs()->widget(i)->size(), QSize(520, 500));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "not resizable";
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);

    window.select(u"rules"_s);
    EXPECT_EQ(window.windowTitle(), u"Corvane Settings"_s);
    window.move(window.pos() + QPoint(40, 30));
    const QPoint place = window.pos();
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.present();
    EXPECT_EQ(window.currentIdentifier(), u"rules"_s);
    EXPECT_EQ(window.tabs()->currentWidget(), tabs[2].page);
    EXPECT_EQ(window.pos(), place);
}

// The whole Settings window on each tab, and the Welcome window at each step, saved beside
// the test program for a look by eye (the user guide shows them).
TEST(SettingsScreenshots, EveryTabAndEveryWelcomeStep) {
    QApplication::setStyle(u"Fusion"_s);
    QTemporaryDir home;
    LinuxTestDesktop desktop(home.path());
    desktop.installChrome();
    desktop.installFirefox();
    InMemoryStorage storage;
    storage.setValue(u"enabledBrowsers"_s, QVariantList{u"com.google.Chrome"_s, u"org.mozilla.firefox"_s});
    Application application(desktop.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
    Store& store = application.store();
    const QString chrome = u"com.google.Chrome"_s;
    store.setProfiles({{chrome, u"Default"_s, u"Work"_s, u"jane@work.example"_s},
                       {chrome, u"Profile 1"_s, u"Home"_s, std::nullopt}},
                      chrome);
    store.setPinned({{u"github.com"_s, chrome + u":Default"_s}, {u"docs.example.org"_s, chrome + u":Profile 1"_s}});
    store.setSiteChoices({{u"github.com"_s, chrome + u":Default"_s}});

    application.showSettingsWindow();
    SettingsWindow* window = application.settingsWindow();
    ASSERT_TRUE(window);
    for (const QString& tab : {u"general"_s, u"profiles"_s, u"rules"_s, u"updates"_s}) {
        window->select(tab);
        QCoreApplication::processEvents();
        saveScreenshot(*window, u"settings-window-"_s + tab + u".png"_s);
        EXPECT_EQ(window->windowTitle(), u"Corvane Settings"_s);
    }

    application.showWelcome();
    ASSERT_TRUE(application.welcome() && application.welcome()->window());
    for (const auto& [step, name] : {std::pair{WelcomeStep::explain, u"explain"_s},
                                    {WelcomeStep::waiting, u"waiting"_s}, {WelcomeStep::granted, u"granted"_s}}) {
        application.welcome()->model().setStep(step);
        QCoreApplication::processEvents();
        saveScreenshot(*application.welcome()->window(), u"welcome-"_s + name + u".png"_s);
    }
}
