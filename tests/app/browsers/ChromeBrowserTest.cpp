#include "QtPrinters.h"
#include "TaskRunner.h"
#include "app/browsers/ChromeBrowser.h"
#include "LinuxTestDesktop.h"
#include "app/browsers/FolderCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// Choosing a folder grants nothing on Linux: Chrome never asks for one here.
class NoChooser final : public FolderChooser {
public:
    QCoro::Task<bool> choose(FolderRequest) override {
        ADD_FAILURE() << "a folder was asked for";
        co_return false;
    }
};

class ChromeBrowserTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        desktop.installChrome();
    }

    void writeLocalState(const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(chrome.dataFolder()));
        QFile file(chrome.dataFolder() + u"Local State"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    Url url(const QString& text) {
        auto parsed = Url::fromString(text);
        EXPECT_TRUE(parsed) << text.toStdString();
        return parsed.value_or(*Url::fromString(u"https://invalid.example/"_s));
    }

    QTemporaryDir home;
    LinuxTestDesktop desktop{home.path()};
    NoChooser chooser;
    ChromeBrowser chrome{desktop.platform(), chooser, *supportedBrowser(chromeBrowserID)};
};

BrowserProfile chromeProfile(const QString& directory) {
    return {chromeBrowserID, directory, u"Someone"_s, std::nullopt};
}

} // namespace

TEST_F(ChromeBrowserTest, DataFolderIsInTheConfigFolder) {
    EXPECT_EQ(chrome.dataFolder(), home.path() + u"/.config/google-chrome/"_s);
}

TEST_F(ChromeBrowserTest, LaunchesANewInstanceWithExactlyTheProfileNewWindowAndLink) {
    const struct {
        const char* directory;
        bool newWindow;
        const char* link;
        QStringList expected;
    } cases[] = {
        {"Default", false, "https://example.com/",
         {u"--profile-directory=Default"_s, u"https://example.com/"_s}},
        {"Default", true, "https://example.com/",
         {u"--profile-directory=Default"_s, u"--new-window"_s, u"https://example.com/"_s}},
        // A space stays inside the one argument; no quotes are added.
        {"Profile 1", false, "https://example.com/",
         {u"--profile-directory=Profile 1"_s, u"https://example.com/"_s}},
        // The link's own text, query and fragment included, percent escapes untouched.
        {"Profile 2", false, "https://Example.com/a%20b?q=1&r=%22x%22#frag",
         {u"--profile-directory=Profile 2"_s, u"https://Example.com/a%20b?q=1&r=%22x%22#frag"_s}},
    };
    for (const auto& c : cases) {
        const qsizetype before = desktop.apps.launches().size();
        const auto result = runTask(chrome.open(url(QString::fromUtf8(c.link)),
                                                chromeProfile(QString::fromUtf8(c.directory)),
                                                {.newWindow = c.newWindow}, {}));
        ASSERT_TRUE(result) << result.error().message().toStdString();
        ASSERT_EQ(desktop.apps.launches().size(), before + 1);
        const sim::LaunchRecord& launch = desktop.apps.launches().last();
        EXPECT_EQ(launch.location, LinuxTestDesktop::entryLocation(LinuxTestDesktop::chromeID));
        EXPECT_TRUE(launch.configuration.createsNewApplicationInstance);
        EXPECT_TRUE(launch.configuration.activates);
        EXPECT_EQ(launch.configuration.arguments, c.expected) << c.directory << " " << c.link;
    }
}

TEST_F(ChromeBrowserTest, OpenFailsWithoutChromeOrWhenTheLaunchFails) {
    desktop.apps.uninstall(LinuxTestDesktop::chromeID);
    chrome.locate();
    auto result = runTask(chrome.open(url(u"https://example.com/"_s), chromeProfile(u"Default"_s), {}, {}));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), Error(BrowserError::notInstalled(u"Google Chrome"_s)));
    EXPECT_EQ(result.error().message(), u"Google Chrome isn’t installed."_s);
    EXPECT_TRUE(desktop.apps.launches().isEmpty());

    desktop.installChrome();
    chrome.locate();
    const PlatformError refused{u"corvane.linux"_s, 3, u"“Google Chrome” couldn’t be started (No such file or directory)."_s};
    desktop.apps.installed(LinuxTestDesktop::chromeID)->launchError = refused;
    result = runTask(chrome.open(url(u"https://example.com/"_s), chromeProfile(u"Default"_s), {}, {}));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), Error(refused));
    EXPECT_EQ(result.error().message(), refused.description);
}

TEST_F(ChromeBrowserTest, ReadsProfilesFromTheLocalStateFile) {
    writeLocalState(R"({"profile":{"profiles_order":["Profile 1","Default"],"info_cache":{
        "Default":{"name":"Personal","user_name":"me@example.com"},
        "Profile 1":{"name":"Work","user_name":""}}}})");
    const auto profiles = chrome.profiles();
    ASSERT_TRUE(profiles) << profiles.error().message().toStdString();
    EXPECT_EQ(*profiles, (QList<BrowserProfile>{
                             {chromeBrowserID, u"Profile 1"_s, u"Work"_s, std::nullopt},
                             {chromeBrowserID, u"Default"_s, u"Personal"_s, u"me@example.com"_s}}));
}

TEST_F(ChromeBrowserTest, MapsEachReadFailureToItsError) {
    const QString chromeName = u"Google Chrome"_s;
    // Chrome never started: no file, no folder.
    EXPECT_EQ(chrome.profiles().error(), Error(BrowserError::noProfiles(chromeName)));
    EXPECT_EQ(chrome.profiles().error().message(),
              u"Couldn’t find Google Chrome’s profiles. Open Google Chrome once, then click Refresh Profiles."_s);

    // A file with no usable profile.
    writeLocalState(R"({"profile":{"info_cache":{"Default":{"name":""}}}})");
    EXPECT_EQ(chrome.profiles().error(), Error(BrowserError::noProfiles(chromeName)));

    // Not JSON: the reader's own error, not one of ours.
    writeLocalState("{ not json");
    const auto notJson = chrome.profiles();
    ASSERT_FALSE(notJson);
    const PlatformError* jsonError = notJson.error().as<PlatformError>();
    ASSERT_NE(jsonError, nullptr);
    EXPECT_EQ(jsonError->domain, u"QJsonParseError"_s);
    // A sentence that names the browser and its file, the reader's words in parentheses.
    EXPECT_TRUE(jsonError->description.startsWith(u"Couldn’t read Google Chrome’s “Local State” file ("_s))
        << jsonError->description.toStdString();

    // The file's permissions keep Corvane out: the user is told to give read access, as
    // nothing can be granted by choosing the folder here.
    desktop.files.protect(chrome.dataFolder() + u"Local State"_s);
    EXPECT_EQ(chrome.profiles().error(), Error(BrowserError::accessDenied(chromeName, desktop.platform().conventions)));
    EXPECT_EQ(chrome.profiles().error().message(),
              u"Corvane isn’t allowed to read Google Chrome’s profiles. Give your user read access to its folder, then click Refresh Profiles."_s);

    desktop.apps.uninstall(LinuxTestDesktop::chromeID);
    chrome.locate();
    EXPECT_EQ(chrome.profiles().error(), Error(BrowserError::notInstalled(chromeName)));
}

TEST(FolderCheck, AcceptsOnlyTheDataFolderHoweverItIsWritten) {
    const QString home = u"/home/ann"_s;
    const FolderCheck check(home + u"/.config/google-chrome/"_s,
                            u"Google Chrome"_s, home);
    const char* accepted[] = {
        "/home/ann/.config/google-chrome",
        "/home/ann/.config/google-chrome/",
        "/home/ann/.config/./google-chrome",
        "/home/ann/.config/google-chrome/Default/..",
        "/home/ann/.config/../.config/google-chrome/.",
    };
    for (const char* path : accepted)
        EXPECT_EQ(check.validate(QString::fromUtf8(path)), std::nullopt) << path;
    const char* refused[] = {
        "/home/ann/.config",
        "/home/ann/.config/google-chrome/Default",
        "/home/ann/.config/google-chrome-beta",
        "/home/ann/.config/google-chrome/Default/../..",
    };
    const BrowserError wrong = BrowserError::wrongFolder(
        u"Google Chrome"_s, u"~/.config/google-chrome"_s);
    for (const char* path : refused)
        EXPECT_EQ(check.validate(QString::fromUtf8(path)), wrong) << path;
    EXPECT_EQ(wrong.message(),
              u"Choose Google Chrome’s folder, “~/.config/google-chrome”."_s);
}

TEST(FolderCheck, OnlyAWholeHomeFolderBecomesTheTilde) {
    const FolderCheck check(u"/home/annabel/google-chrome/"_s, u"Google Chrome"_s, u"/home/ann"_s);
    EXPECT_EQ(check.validate(u"/"_s)->path(), u"/home/annabel/google-chrome"_s);
}
