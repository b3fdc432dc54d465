#include "app/updates/AppUpdater.h"

#include "QtPrinters.h"
#include "ScriptedUpdateService.h"
#include "app/updates/UpdateFeed.h"
#include "kit/AppInfo.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvane {
namespace {

AppInfo info(const QString& version) {
    return AppInfo(version, u"7"_s);
}

// An updater over a scripted service, counting every change signal by name.
class AppUpdaterTest : public testing::Test {
protected:
    void make(ScriptedUpdateService::Properties properties = {}) {
        heard.clear();
        updater.reset();
        service = std::make_unique<ScriptedUpdateService>(properties);
        updater = std::make_unique<AppUpdater>(*service, info(u"2.10.1"_s));
        const auto count = [this](const char* name) {
            return [this, name] { ++heard[QString::fromLatin1(name)]; };
        };
        QObject::connect(updater.get(), &AppUpdater::canCheckForUpdatesChanged, count("canCheck"));
        QObject::connect(updater.get(), &AppUpdater::checksAutomaticallyChanged, count("checks"));
        QObject::connect(updater.get(), &AppUpdater::downloadsAutomaticallyChanged,
                         count("downloads"));
        QObject::connect(updater.get(), &AppUpdater::allowsAutomaticDownloadsChanged,
                         count("allows"));
        QObject::connect(updater.get(), &AppUpdater::pendingUpdateVersionChanged, count("pending"));
    }

    std::unique_ptr<ScriptedUpdateService> service;
    std::unique_ptr<AppUpdater> updater;
    QMap<QString, int> heard;
};

TEST_F(AppUpdaterTest, MirrorsHoldTheServiceValuesFromTheFirstMoment) {
    // Each mirror against the others, so a swapped read shows.
    const QList<ScriptedUpdateService::Properties> cases{
        {true, false, false, false}, {false, true, false, false}, {false, false, true, false},
        {false, false, false, true}, {true, true, true, true},
    };
    for (const auto& properties : cases) {
        make(properties);
        SCOPED_TRACE(testing::Message()
                     << properties.canCheckForUpdates << properties.checksAutomatically
                     << properties.downloadsAutomatically << properties.allowsAutomaticDownloads);
        EXPECT_EQ(updater->canCheckForUpdates(), properties.canCheckForUpdates);
        EXPECT_EQ(updater->checksAutomatically(), properties.checksAutomatically);
        EXPECT_EQ(updater->downloadsAutomatically(), properties.downloadsAutomatically);
        EXPECT_EQ(updater->allowsAutomaticDownloads(), properties.allowsAutomaticDownloads);
        EXPECT_EQ(updater->pendingUpdateVersion(), std::nullopt);
    }
}

TEST_F(AppUpdaterTest, StartsTheServiceOnceWithTheDelegateOfItsMajorVersionsFeed) {
    make();
    EXPECT_EQ(service->starts, 1);
    ASSERT_TRUE(service->delegate());
    EXPECT_EQ(service->delegate().get(), &updater->delegate());
    EXPECT_EQ(service->delegate()->feedURLString(), updateFeedBase() + u"2/"_s + updateFeedName());
}

TEST_F(AppUpdaterTest, FollowsEachPropertyAndStaysSilentWhenItsValueIsTheSame) {
    struct Case {
        const char* signal;
        std::function<void(ScriptedUpdateService&, bool)> set;
        std::function<bool(const AppUpdater&)> mirror;
    };
    const QList<Case> cases{
        {"canCheck", &ScriptedUpdateService::setCanCheckForUpdates,
         &AppUpdater::canCheckForUpdates},
        {"checks", &ScriptedUpdateService::setAutomaticallyChecksForUpdates,
         &AppUpdater::checksAutomatically},
        {"downloads", &ScriptedUpdateService::setAutomaticallyDownloadsUpdates,
         &AppUpdater::downloadsAutomatically},
        {"allows", &ScriptedUpdateService::setAllowsAutomaticDownloads,
         &AppUpdater::allowsAutomaticDownloads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        make({false, false, false, false});
        c.set(*service, false);
        EXPECT_TRUE(heard.isEmpty());
        c.set(*service, true);
        EXPECT_TRUE(c.mirror(*updater));
        c.set(*service, true);
        EXPECT_EQ(heard, (QMap<QString, int>{{QString::fromLatin1(c.signal), 1}}));
        c.set(*service, false);
        EXPECT_FALSE(c.mirror(*updater));
        EXPECT_EQ(heard.value(QString::fromLatin1(c.signal)), 2);
    }
}

TEST_F(AppUpdaterTest, PendingVersionFollowsWhatTheServiceFindsAndWhatTheUserDoes) {
    struct Case {
        const char* name;
        std::function<void(ScriptedUpdateService&)> play;
        std::optional<QString> pending;
        QStringList shownByService;
        int signalCount;
    };
    const QList<Case> cases{
        {"found while the user works elsewhere",
         [](auto& s) { s.scheduledCheckFinds(u"2.11"_s, false); },
         u"2.11"_s,
         {},
         1},
        {"found while Corvane has the focus",
         [](auto& s) { s.scheduledCheckFinds(u"2.11"_s, true); },
         std::nullopt,
         {u"2.11"_s},
         0},
        {"the same version found twice",
         [](auto& s) {
             s.scheduledCheckFinds(u"2.11"_s, false);
             s.scheduledCheckFinds(u"2.11"_s, false);
         },
         u"2.11"_s,
         {},
         1},
        {"a newer version found later",
         [](auto& s) {
             s.scheduledCheckFinds(u"2.11"_s, false);
             s.scheduledCheckFinds(u"2.12"_s, false);
         },
         u"2.12"_s,
         {},
         2},
        {"the user attends to it",
         [](auto& s) {
             s.scheduledCheckFinds(u"2.11"_s, false);
             s.userGivesAttention();
         },
         std::nullopt,
         {},
         2},
        {"the update process ends",
         [](auto& s) {
             s.scheduledCheckFinds(u"2.11"_s, false);
             s.finishUpdateSession();
         },
         std::nullopt,
         {},
         2},
        {"attention with nothing pending",
         [](auto& s) { s.userGivesAttention(); },
         std::nullopt,
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        c.play(*service);
        EXPECT_EQ(updater->pendingUpdateVersion(), c.pending);
        EXPECT_EQ(service->shownUpdates, c.shownByService);
        EXPECT_EQ(heard.value(u"pending"_s), c.signalCount);
        EXPECT_EQ(heard.size(), c.signalCount > 0 ? 1 : 0);
    }
}

TEST_F(AppUpdaterTest, TheServiceOutlivingTheUpdaterReachesNothing) {
    make();
    ASSERT_TRUE(service->propertiesObserved());
    updater.reset();
    // A connection left behind would call into the freed updater at the next change.
    EXPECT_FALSE(service->propertiesObserved());
    // The service keeps the delegate, which goes on answering: a find while Corvane has the
    // focus is still the service's to show, and an offer to the menu goes nowhere.
    ASSERT_TRUE(service->delegate());
    service->scheduledCheckFinds(u"2.11"_s, false);
    service->scheduledCheckFinds(u"2.12"_s, true);
    service->setCanCheckForUpdates(false);
    service->finishUpdateSession();
    EXPECT_EQ(service->shownUpdates, QStringList{u"2.12"_s});
}

TEST(UpdateFeedTest, EachMajorVersionHasAFeedOfItsOwn) {
    struct Case {
        QString version;
        QString url;
    };
    const QList<Case> cases{
        {u"2.10.1"_s, u"https://updates.example.com/corvane/2/appcast.xml"_s},
        {u"10"_s, u"https://updates.example.com/corvane/10/appcast.xml"_s},
        // Without a readable version the first feed is read.
        {u""_s, u"https://updates.example.com/corvane/1/appcast.xml"_s},
        {u"beta.3"_s, u"https://updates.example.com/corvane/1/appcast.xml"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        EXPECT_EQ(updateFeedURL(info(c.version), u"https://updates.example.com/corvane/"_s,
                                u"appcast.xml"_s),
                  c.url);
    }
}

TEST(UpdateFeedTest, TheBuildsVersionIsReadLikeABundles) {
    const AppInfo build = thisBuild();
    EXPECT_NE(build.version(), u"?"_s);
    EXPECT_FALSE(build.fullVersion().contains(u"?"_s));
}

} // namespace
} // namespace corvane
