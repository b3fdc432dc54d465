#include "app/statusmenu/StatusMenu.h"

#include "app/routing/ProfileRefresher.h"

#include "app/browsers/BrowserRegistry.h"
#include "app/routing/AppDelegate.h"
#include "app/updates/AppUpdater.h"
#include "app/updates/UpdateService.h"
#include "kit/Store.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// A long host (or file name) keeps its start and its end, where hosts differ, so the menu
// keeps a sensible width.
QString shortened(const QString& name) {
    constexpr qsizetype longest = 40;
    if (name.size() <= longest)
        return name;
    return name.left(longest / 2 - 1) + u"…"_s + name.right(longest / 2);
}

} // namespace

StatusMenu::StatusMenu(Platform& platform, Store& store, BrowserRegistry& browsers,
                       AppDelegate& delegate, ProfileRefresher& profiles, AppUpdater& updater,
                       std::function<void()> showSettings, QObject* parent)
    : QObject(parent), platform_(platform), store_(store), browsers_(browsers), delegate_(delegate),
      profiles_(profiles), updater_(updater), showSettings_(std::move(showSettings)), menu_(std::make_unique<QMenu>()) {
    menu_->setAccessibleName(u"Corvane"_s);
    menu_->setTitle(u"Corvane"_s);
    connect(menu_.get(), &QMenu::aboutToShow, this, &StatusMenu::buildMenu);
    // The service may finish a check while the menu is open.
    connect(&updater_, &AppUpdater::canCheckForUpdatesChanged, this, &StatusMenu::updateCheckItem);
    // Without a tray (GNOME without an indicator extension) Settings is reached otherwise. A
    // panel that starts later (the usual order at login) gets the icon when it is there: Qt
    // picks the kind of tray an icon uses when the icon is made, so it is made only then.
    if (platform_.statusArea.isAvailable())
        showStatusItem();
    else
        connect(&platform_.statusArea, &StatusArea::availabilityChanged, this, [this](bool available) {
            if (available)
                showStatusItem();
        });
}

void StatusMenu::showStatusItem() {
    if (statusItem_)
        return;
    statusItem_ = new QSystemTrayIcon(this);
    QIcon icon;
    if (const QString path = u":/statusmenu/MenuBarIcon.svg"_s; QFile::exists(path)) {
        icon = QIcon(path);
        icon.setIsMask(true); // tinted to the panel where the platform does that
    }
    statusItem_->setIcon(icon);
    statusItem_->setToolTip(u"Corvane"_s);
    statusItem_->setContextMenu(menu_.get());
    // The menu is the item's whole interface, so a plain click opens it too, as on the Mac.
    connect(statusItem_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    popUpMenu();
            });
    statusItem_->show();
}

void StatusMenu::popUpMenu() {
    // On Wayland a menu with no window of Corvane's under it can't be a popup: it becomes a
    // window of its own, which a tiling compositor (Sway) lays out as half the screen. Sized to
    // its items it floats, as a menu does, and it goes once the user turns to another window.
    if (QGuiApplication::platformName() == u"wayland"_s) {
        buildMenu();
        menu_->setFixedSize(menu_->sizeHint());
        menu_->installEventFilter(this);
    }
    menu_->popup(QCursor::pos());
}

bool StatusMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menu_.get() && event->type() == QEvent::WindowDeactivate)
        menu_->hide();
    return QObject::eventFilter(watched, event);
}

StatusMenu::~StatusMenu() = default;

QAction* StatusMenu::addItem(const QString& text, void (StatusMenu::*command)(),
                             const QKeySequence& key) {
    // Names in items (a profile "R&D", a site key) are shown as they are, not as shortcuts.
    QAction* item = menu_->addAction(QString(text).replace(u'&', u"&&"_s));
    if (platform_.conventions.statusMenuTakesShortcuts)
        item->setShortcut(key);
    connect(item, &QAction::triggered, this, command);
    return item;
}

void StatusMenu::buildMenu() {
    menu_->clear();

    if (const auto& version = updater_.pendingUpdateVersion()) {
        addItem(u"Update to Corvane "_s + *version + u"…"_s, &StatusMenu::showPendingUpdate);
        menu_->addSeparator();
    }

    // The age counts only here: a command from a menu built in time still acts on the link.
    const auto expired = [this](const std::optional<LastLink>& link) {
        return link && platform_.clock.now() - link->openedAt >= lastLinkLifetime;
    };
    if (expired(delegate_.lastLink()))
        delegate_.clearLastLink();
    if (expired(delegate_.lastRuleLink()))
        delegate_.clearLastRuleLink();
    const auto& ruleLink = delegate_.lastRuleLink();
    const bool forgettable = ruleLink && ruleLink->pin && store_.contains(*ruleLink->pin);
    if (forgettable)
        addItem(u"Forget Rule: "_s + ruleLabel(*ruleLink), &StatusMenu::forgetLastRule);
    if (const auto& link = delegate_.lastLink()) {
        const QString name = shortened(
            Store::siteKey(link->request.url).value_or(link->request.url.lastPathComponent()));
        addItem(u"Choose Again for "_s + name + u"…"_s, &StatusMenu::chooseAgain);
    }
    if (forgettable || delegate_.lastLink())
        menu_->addSeparator();

    // Where no held key can bring up the prompt, this does, for the next link.
    if (!platform_.conventions.promptModifierUnreadable.isEmpty()) {
        QAction* askNext = addItem(u"Ask for the Next Link"_s, &StatusMenu::askNextLink);
        askNext->setCheckable(true);
        askNext->setChecked(delegate_.asksNextLink());
    }

    addItem(u"Settings…"_s, &StatusMenu::showSettings, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    addItem(u"Refresh Profiles"_s, &StatusMenu::refreshFromMenu);
    checkItem_ = addItem(u"Check for Updates…"_s, &StatusMenu::checkForUpdates);
    updateCheckItem();
    menu_->addSeparator();

    QAction* quit = menu_->addAction(u"Quit Corvane"_s);
    if (platform_.conventions.statusMenuTakesShortcuts)
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, QCoreApplication::instance(), &QCoreApplication::quit);
}

QString StatusMenu::ruleLabel(const LastLink& link) const {
    const Pin& pin = *link.pin;
    if (pin.isApp()) {
        const QString app = link.request.source && link.request.source->localizedName
                                ? *link.request.source->localizedName
                                : pin.appRule().appID;
        return link.profile->name + u" Links from "_s + app;
    }
    return shortened(pin.siteRule().siteKey) + u" → "_s + profileLabel(*link.profile, store_, browsers_);
}

void StatusMenu::updateCheckItem() {
    if (checkItem_)
        checkItem_->setEnabled(updater_.canCheckForUpdates());
}

void StatusMenu::showPendingUpdate() {
    updater_.controller().checkForUpdates();
}

void StatusMenu::forgetLastRule() {
    delegate_.forgetLastRule();
}

void StatusMenu::askNextLink() { delegate_.askNextLink(); }

void StatusMenu::chooseAgain() {
    delegate_.chooseAgain();
}

void StatusMenu::showSettings() {
    showSettings_();
}

void StatusMenu::refreshFromMenu() {
    if (!profiles_.refresh().isEmpty())
        showSettings_();
}

void StatusMenu::checkForUpdates() {
    updater_.controller().checkForUpdates();
}

} // namespace corvane
