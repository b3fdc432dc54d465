#include "LinuxTestDesktop.h"
#include "QtPrinters.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// Chrome's Linux installations as the descriptors list them: the package's entry first.
const BrowserInstallations chrome{
    .mac = {{BrowserInstallation::Packaging::native, u"com.google.Chrome"_s, BrowserInstallation::Root::home,
             u"Library/Application Support/Google/Chrome"_s}},
    .linuxDesktop = {{BrowserInstallation::Packaging::native, LinuxTestDesktop::chromeID,
                      BrowserInstallation::Root::config, u"google-chrome"_s}},
};

} // namespace

// The app finds browsers by their desktop entries and their data under $XDG_CONFIG_HOME, and
// names them by the entry's Name: the Mac's bundles would pass where Linux's entries don't.
TEST(LinuxTestDesktop, BrowsersAreDesktopEntriesWithTheirDataInTheConfigFolder) {
    QTemporaryDir home;
    LinuxTestDesktop desktop(home.path());
    Workspace& workspace = desktop.platform().workspace;
    EXPECT_EQ(workspace.installedBrowser(chrome), std::nullopt);

    desktop.installChrome();
    const QString entry = u"/usr/share/applications/google-chrome.desktop"_s;
    EXPECT_EQ(workspace.installedBrowser(chrome),
              (InstalledBrowser{BrowserInstallation::Packaging::native, entry, home.path() + u"/.config/google-chrome/"_s}));
    EXPECT_EQ(workspace.displayName(entry), u"Google Chrome"_s);
    EXPECT_EQ(QFileInfo(LinuxTestDesktop::chromeLocalState(home.path())).path(), home.path() + u"/.config/google-chrome"_s);
    EXPECT_EQ(workspace.mainApplicationID(), u"corvane.desktop"_s);
}

TEST(LinuxTestDesktop, TitlesAreReadAsTheDesktopAllowsWithNothingToGrant) {
    LinuxTestDesktop desktop;
    const qint64 mail = desktop.startWithWindow(LinuxTestDesktop::thunderbirdID, u"Thunderbird"_s, u"Inbox — jane@work.example"_s);
    Windows& windows = desktop.platform().windows;
    EXPECT_EQ(windows.frontWindow(mail), (FrontWindow{mail, std::nullopt, u"Inbox — jane@work.example"_s}));
    EXPECT_EQ(windows.activeWindow(), std::nullopt) << "nothing has the focus yet";
    desktop.apps.activate(mail);
    EXPECT_EQ(windows.activeWindow()->pid, mail);

    desktop.windows.setTitlesReadable(false);
    EXPECT_FALSE(windows.canReadTitlesAskingUser());
    EXPECT_EQ(windows.frontWindow(mail), std::nullopt);
    EXPECT_EQ(windows.activeWindow(), std::nullopt);
}

TEST(LinuxTestDesktop, SpeaksAsTheLinuxApplicationAndTypesXKeyCodes) {
    LinuxTestDesktop desktop;
    const DesktopConventions& conventions = desktop.platform().conventions;
    EXPECT_EQ(conventions.optionKeyName, u"Alt"_s);
    EXPECT_TRUE(conventions.enablesEveryInstalledBrowser);
    EXPECT_EQ(desktop.platform().windowPresence, nullptr);
    // X key codes: 10 is the 1 key, and 18 (the Mac's 1) the 9.
    EXPECT_EQ(desktop.platform().keyboardLayout.keyPosition(10), KeyPosition::digit1);
    EXPECT_EQ(desktop.platform().keyboardLayout.keyPosition(18), KeyPosition::digit9);
}
