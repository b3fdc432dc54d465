#include "QtPrinters.h"
#include "TaskRunner.h"
#include "app/browsers/ChromeBrowser.h"
#include "app/browsers/FolderCheck.h"
#include "sim/SimulatedMac.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// Answers the folder chooser as a user would: confirms the given folder, or cancels.
class ScriptedChooser final : public FolderChooser {
public:
    QCoro::Task<bool> choose(FolderRequest request) override {
        shown = request;
        if (!answer)
            co_return false;
        refusal = request.validate(*answer);
        co_return !refusal.has_value();
    }

    std::optional<QString> answer;
    std::optional<FolderRequest> shown;
    std::optional<QString> refusal;
};

class ChromeBrowserTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        mac.installChrome();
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
    sim::SimulatedMac mac{home.path()};
    ScriptedChooser chooser;
    ChromeBrowser chrome{mac.platform(), chooser, *supportedBrowser(chromeBrowserID)};
};

BrowserProfile chromeProfile(const QString& directory) {
    return {chromeBrowserID, directory, u"Someone"_s, std::nullopt};
}

} // namespace

TEST_F(ChromeBrowserTest, DataFolderIsApplicationSupportOnTheMac) {
    EXPECT_EQ(chrome.dataFolder(), home.path() + u"/Library/Application Support/Google/Chrome/"_s);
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
        const qsizetype before = mac.apps.launches().size();
        const auto result = runTask(chrome.open(url(QString::fromUtf8(c.link)),
                                                chromeProfile(QString::fromUtf8(c.directory)),
                                                {.newWindow = c.newWindow}, {}));
        ASSERT_TRUE(result) << result.error().message().toStdString();
        ASSERT_EQ(mac.apps.launches().size(), before + 1);
        const sim::LaunchRecord& launch = mac.apps.launches().last();
        EXPECT_EQ(launch.location, sim::SimulatedMac::chromeLocation);
        EXPECT_TRUE(launch.configuration.createsNewApplicationInstance);
        EXPECT_TRUE(launch.configuration.activates);
        EXPECT_EQ(launch.configuration.arguments, c.expected) << c.directory << " " << c.link;
    }
}

TEST_F(ChromeBrowserTest, OpenFailsWithoutChromeOrWhenTheLaunchFails) {
    mac.apps.uninstall(chromeBrowserID);
    chrome.locate();
    auto result = runTask(chrome.open(url(u"https://example.com/"_s), chromeProfile(u"Default"_s), {}, {}));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), Error(BrowserError::notInstalled(u"Google Chrome"_s)));
    EXPECT_EQ(result.error().message(), u"Google Chrome isn’t installed."_s);
    EXPECT_TRUE(mac.apps.launches().isEmpty());

    mac.installChrome();
    chrome.locate();
    const PlatformError refused{u"NSOSStatusErrorDomain"_s, -10810, u"The application couldn’t be launched."_s};
    mac.apps.installed(chromeBrowserID)->launchError = refused;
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

    // macOS protects the folder until the user allows access.
    mac.files.protect(chrome.dataFolder() + u"Local State"_s);
    EXPECT_EQ(chrome.profiles().error(), Error(BrowserError::accessDenied(chromeName, mac.platform().conventions)));

    mac.apps.uninstall(chromeBrowserID);
    chrome.locate();
    EXPECT_EQ(chrome.profiles().error(), Error(BrowserError::notInstalled(chromeName)));
}

TEST(FolderCheck, AcceptsOnlyTheDataFolderHoweverItIsWritten) {
    const QString home = u"/Users/ann"_s;
    const FolderCheck check(home + u"/Library/Application Support/Google/Chrome/"_s,
                            u"Google Chrome"_s, home);
    const char* accepted[] = {
        "/Users/ann/Library/Application Support/Google/Chrome",
        "/Users/ann/Library/Application Support/Google/Chrome/",
        "/Users/ann/Library/Application Support/Google/./Chrome",
        "/Users/ann/Library/Application Support/Google/Chrome/Default/..",
        "/Users/ann/Library/../Library/Application Support/Google/Chrome/.",
    };
    for (const char* path : accepted)
        EXPECT_EQ(check.validate(QString::fromUtf8(path)), std::nullopt) << path;
    const char* refused[] = {
        "/Users/ann/Library/Application Support/Google",
        "/Users/ann/Library/Application Support/Google/Chrome/Default",
        "/Users/ann/Library/Application Support/Google/Chrome Beta",
        "/Users/ann/Library/Application Support/Google/Chrome/Default/../..",
    };
    const BrowserError wrong = BrowserError::wrongFolder(
        u"Google Chrome"_s, u"~/Library/Application Support/Google/Chrome"_s);
    for (const char* path : refused)
        EXPECT_EQ(check.validate(QString::fromUtf8(path)), wrong) << path;
    EXPECT_EQ(wrong.message(),
              u"Choose Google Chrome’s folder, “~/Library/Application Support/Google/Chrome”."_s);
}

TEST(FolderCheck, OnlyAWholeHomeFolderBecomesTheTilde) {
    const FolderCheck check(u"/Users/annabel/Chrome/"_s, u"Google Chrome"_s, u"/Users/ann"_s);
    EXPECT_EQ(check.validate(u"/"_s)->path(), u"/Users/annabel/Chrome"_s);
}

TEST_F(ChromeBrowserTest, RequestAccessAsksForTheDataFolderAndLogsTheAnswer) {
    chooser.answer = chrome.dataFolder() + u"Default/.."_s;
    EXPECT_TRUE(QCoro::waitFor(chrome.requestAccess()));
    ASSERT_TRUE(chooser.shown);
    EXPECT_EQ(chooser.shown->directory, chrome.dataFolder());
    EXPECT_EQ(chooser.shown->prompt, u"Allow"_s);
    EXPECT_EQ(chooser.shown->message,
              u"Click Allow to let Corvane read the list of your Google Chrome profiles."_s);

    // The wrong folder is refused with the text the user sees, so the chooser stays open.
    chooser.answer = home.path();
    EXPECT_FALSE(QCoro::waitFor(chrome.requestAccess()));
    EXPECT_EQ(chooser.refusal,
              u"Choose Google Chrome’s folder, “~/Library/Application Support/Google/Chrome”."_s);

    chooser.answer.reset();
    EXPECT_FALSE(QCoro::waitFor(chrome.requestAccess()));
    EXPECT_EQ(mac.log.lines(u"Chrome"_s),
              (QStringList{u"Access to Chrome’s folder: allowed"_s,
                           u"Access to Chrome’s folder: cancelled"_s,
                           u"Access to Chrome’s folder: cancelled"_s}));
}
