#include "TaskRunner.h"
#include "app/browsers/ChromeBrowser.h"
#include "sim/SimulatedMac.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

// Only the Mac grants access to a browser's folder when the user chooses it (its privacy
// protection), so only there does Chrome ask for its folder.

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

class ChromeFolderAccessTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        mac.installChrome();
    }

    QTemporaryDir home;
    sim::SimulatedMac mac{home.path()};
    ScriptedChooser chooser;
    ChromeBrowser chrome{mac.platform(), chooser, *supportedBrowser(chromeBrowserID)};
};

} // namespace

TEST_F(ChromeFolderAccessTest, AsksForTheDataFolderAndLogsTheAnswer) {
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
