#include "SettingsTestSupport.h"
#include "Screenshot.h"
#include "app/settings/ProfileSettings.h"
#include "app/settings/RuleSettings.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>

using namespace corvane;
using namespace corvane::testing_settings;
using namespace Qt::StringLiterals;

namespace {

// Both tabs as a user with Chrome and Firefox on sees them, saved beside the test program for
// a look by eye.
class SettingsScreenshot : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        giveIcon(LinuxTestDesktop::firefoxID, QColor(0xfb8c00));
        giveIcon(LinuxTestDesktop::chromeID, QColor(0x43a047));
        giveIcon(LinuxTestDesktop::thunderbirdID, QColor(0x039be5), u"Thunderbird"_s);
        store->setEnabledBrowsers({chromeID, firefoxID});
        store->setProfiles({firefox(u"Profiles/x1.default-release"_s, u"Personal"_s),
                            firefox(u"Profiles/x2.work"_s, u"Work"_s)},
                           firefoxID);
        store->setProfiles({chrome(u"Default"_s, u"Work"_s, u"jane@work.example"_s),
                            chrome(u"Profile 1"_s, u"Home"_s),
                            chrome(u"Profile 2"_s, u"Work"_s, u"jane@home.example"_s)},
                           chromeID);
        store->setHiddenProfiles({chromeID + u":Profile 1"_s});
        store->setPinned({{u"github.com"_s, chromeID + u":Default"_s},
                          {u"docs.example.org"_s, firefoxID + u":Profiles/x1.default-release"_s},
                          {u"old.example"_s, chromeID + u":Profile 7"_s}});
        store->setAppPins({{LinuxTestDesktop::thunderbirdID, firefoxID + u":Profiles/x2.work"_s},
                           {u"slack.desktop"_s, chromeID + u":Default"_s}});
        store->setSiteChoices({{u"github.com"_s, chromeID + u":Default"_s}});
    }

    // A round badge as the app's icon, so the rows show where icons go.
    void giveIcon(const QString& applicationID, const QColor& color, const QString& name = {}) {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(4, 4, 56, 56));
        painter.end();
        const QString path = tempHome.filePath(applicationID + u".png"_s);
        ASSERT_TRUE(image.save(path));
        if (sim::InstalledApp* app = desktop.apps.installed(applicationID))
            app->iconPath = path;
        else
            desktop.apps.install(installedApp(applicationID, LinuxTestDesktop::entryLocation(applicationID), name, path));
    }

    static void save(QWidget& page, const QString& name) {
        page.show();
        // Without this the picture could be taken before the layout has placed the widgets.
        settle();
        saveScreenshot(page, name);
        EXPECT_EQ(page.size(), QSize(520, 500));
    }
};

TEST_F(SettingsScreenshot, ProfilesTab) {
    const DesktopConventions& conventions = desktop.platform().conventions;
    ProfileSettings tab(*store, registry, conventions, [&] {
        return ProfileSettings::Problems{{chromeID, BrowserError::accessDenied(u"Google Chrome"_s, conventions)}};
    });
    save(tab, u"settings-profiles.png"_s);
    EXPECT_EQ(named<QPushButton>(tab, u"allowAccess:"_s + chromeID), nullptr) << "choosing a folder grants nothing here";
}

TEST_F(SettingsScreenshot, RulesTab) {
    RuleSettings tab(*store, registry, desktop.platform());
    save(tab, u"settings-rules.png"_s);
}

// As many rules as an import takes: the list scrolls within its box, a rule under the keyboard.
TEST_F(SettingsScreenshot, RulesTabWithManyRules) {
    Store::TextMap pinned = store->pinned();
    const QString ids[] = {chromeID + u":Default"_s, firefoxID + u":Profiles/x1.default-release"_s, chromeID + u":Profile 2"_s};
    for (int i = 0; i < 100'000; ++i)
        pinned.insert(u"site%1.example.org"_s.arg(i, 6, 10, QChar(u'0')), ids[i % 3]);
    store->setPinned(pinned);
    store->setPrivateSites({u"site000002.example.org"_s});
    RuleSettings tab(*store, registry, desktop.platform());
    auto* sites = tab.findChild<QAbstractItemView*>(u"siteRules"_s);
    ASSERT_NE(sites, nullptr);
    sites->setFocus();
    sites->setCurrentIndex(sites->model()->index(3, 1));
    save(tab, u"settings-rules-many.png"_s);
}

} // namespace
