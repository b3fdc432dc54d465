// The modifier that brings up the prompt: which ones the window manager lets through a click,
// and the choice in General, which every text that names the modifier follows.
#include "LinuxDesktopFixture.h"
#include "RefusingChooser.h"
#include "kit/InMemoryStorage.h"
#include "app/browsers/BrowserRegistry.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/RuleSettings.h"
#include "kit/Store.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/WindowManagerKeys.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::linux_desktop;
using namespace Qt::StringLiterals;

namespace {

QStringList offeredNames(const WindowManagerIdentity& identity) {
    QStringList names;
    for (const ModifierChoice& choice : promptModifiersLettingThrough(modifiersTakenByWindowManager(identity)))
        names.append(choice.name);
    return names;
}

} // namespace

TEST(PromptModifiers, OnlyThoseTheWindowManagerLetsThroughAreOffered) {
    const QStringList all{u"Alt"_s, u"Super"_s, u"Shift"_s, u"Ctrl"_s};
    const QStringList noAlt{u"Super"_s, u"Shift"_s, u"Ctrl"_s};
    const QStringList noSuper{u"Alt"_s, u"Shift"_s, u"Ctrl"_s};
    struct Case {
        WindowManagerIdentity identity;
        QStringList offered;
    };
    const Case cases[] = {
        {{u"Openbox"_s, u""_s, u""_s}, noAlt},
        {{u"Openbox"_s, u"LXQt"_s, u""_s}, noAlt},
        {{u"Xfwm4"_s, u"XFCE"_s, u""_s}, noAlt},
        {{u"GNOME Shell"_s, u"GNOME"_s, u""_s}, noSuper},
        // Wayland: no X window names the window manager, the desktop does.
        {{u""_s, u"ubuntu:GNOME"_s, u""_s}, noSuper},
        {{u""_s, u"LXQt"_s, u""_s}, noAlt},
        {{u"KWin"_s, u"KDE"_s, u"5"_s}, noAlt},
        {{u"KWin"_s, u"KDE"_s, u"6"_s}, noSuper},
        {{u""_s, u"KDE"_s, u"6"_s}, noSuper},
        // A window manager of the user's own inside a desktop: its name counts, not the desktop's.
        {{u"i3"_s, u"GNOME"_s, u""_s}, all},
        {{u"i3"_s, u"i3"_s, u""_s}, all},
        {{u""_s, u"sway"_s, u""_s}, all},
        {{u""_s, u""_s, u""_s}, all},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(offeredNames(c.identity), c.offered)
            << c.identity.name.toStdString() << " / " << c.identity.currentDesktop.toStdString();
    }
}

// On a desktop that lets several through, General offers them; the choice is stored by a name
// of its own and the Rules tab's texts say the chosen key at once.
TEST_F(LinuxDesktopTest, TheChosenModifierIsStoredAndNamedEverywhere) {
    LinuxPlatform desktop(QCoreApplication::applicationFilePath(), false,
                          std::make_unique<TitlelessSession>());
    DesktopConventions openbox = LinuxPlatform::conventions;
    openbox.promptModifiers = promptModifiersLettingThrough(
        modifiersTakenByWindowManager({u"Openbox"_s, {}, {}}));
    Platform& p = desktop.platform();
    Platform platform{p.windows,  p.workspace, p.runningApplications, p.eventState,
                      p.keyboardLayout, p.loginItem, p.log, p.clock, p.fileSystem, p.windowActivation, openbox,
                      p.windowPresence, p.statusArea};
    InMemoryStorage storage;
    Store store(storage, {});
    RefusingChooser chooser;
    BrowserRegistry browsers(platform, chooser, {});
    GeneralSettings general(store, platform);
    RuleSettings rules(store, browsers, platform);

    auto* box = general.findChild<QComboBox*>(u"promptModifier"_s);
    ASSERT_TRUE(box);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    EXPECT_EQ(items, (QStringList{u"Super"_s, u"Shift"_s, u"Ctrl"_s}));
    EXPECT_EQ(box->currentText(), u"Super"_s);
    const auto rulesSay = [&](const QString& key) {
        int naming = 0;
        for (const QLabel* label : rules.findChildren<QLabel*>()) {
            if (label->text().contains(u"hold "_s + key + u" while"_s))
                ++naming;
        }
        return naming;
    };
    EXPECT_EQ(rulesSay(u"Super"_s), 2);

    box->setCurrentIndex(1);
    Q_EMIT box->activated(1);
    EXPECT_EQ(store.promptModifier(), u"shift"_s);
    EXPECT_EQ(storage.value(u"promptModifier"_s).toString(), u"shift"_s);
    EXPECT_EQ(rulesSay(u"Shift"_s), 2);
    EXPECT_EQ(rulesSay(u"Super"_s), 0);

    // A stored choice read at start shows; one the desktop doesn't offer shows its default.
    store.setPromptModifier(u"command"_s);
    EXPECT_EQ(box->currentText(), u"Ctrl"_s);
    store.setPromptModifier(u"option"_s);
    EXPECT_EQ(box->currentText(), u"Super"_s);
    EXPECT_EQ(rulesSay(u"Super"_s), 2);
}
