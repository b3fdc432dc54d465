#include "safari/SafariBrowser.h"

#include "safari/AppleScript.h"
#include "mac/SafariScripts.h"

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// The engine's number for "not allowed to send Apple events to this application".
constexpr qint64 automationDeniedNumber = -1743;

} // namespace

const QString SafariBrowser::windowListScript = safari::windowListScript;

QString SafariBrowser::newTabScript(qint64 windowID, const Url& url) {
    return u"tell application id \"com.apple.Safari\"\n    set w to window id "_s +
           QString::number(windowID) +
           u"\n    tell w to set current tab to (make new tab at end of tabs with properties {URL:"_s +
           AppleScript::literal(url.absoluteString()) +
           u"})\n    set index of w to 1\n    activate\nend tell"_s;
}

QString SafariBrowser::setAddressScript(qint64 windowID, const Url& url) {
    return u"tell application id \"com.apple.Safari\"\n    set w to window id "_s +
           QString::number(windowID) + u"\n    set URL of current tab of w to "_s +
           AppleScript::literal(url.absoluteString()) +
           u"\n    set index of w to 1\n    activate\nend tell"_s;
}

SafariBrowser::SafariBrowser(Platform& platform, MacAutomation& automation,
                             LocalizedMenuTexts localized, BrowserDescriptor descriptor)
    : Browser(platform, std::move(descriptor)), automation_(automation),
      ax_(automation.accessibility), localized_(std::move(localized)),
      log_(platform.log, u"Safari"_s) {}

BrowserRegistry::BrowserMaker safariBrowsers(Platform& platform, MacAutomation& automation,
                                             SafariBrowser::LocalizedMenuTexts localized) {
    return [&platform, &automation, localized = std::move(localized)](
               const BrowserDescriptor& descriptor) -> std::unique_ptr<Browser> {
        if (descriptor.format != BrowserDescriptor::ProfileFormat::safariMenus)
            return nullptr;
        return std::make_unique<SafariBrowser>(platform, automation, localized, descriptor);
    };
}

QCoro::Task<bool> SafariBrowser::prepareProfiles(bool profilesKnown) {
    if (profilesKnown || !automation_.accessibility.isTrusted())
        co_return false;
    co_await launchIfNeeded();
    co_return true;
}

SafariMenuText SafariBrowser::menuText(const QStringList& titles) const {
    return SafariMenuText::matching(titles, [this] {
        return localized_ ? localized_() : QList<SafariMenuText>();
    });
}

std::expected<QList<BrowserProfile>, Error> SafariBrowser::profiles() {
    const auto names = profileNames();
    if (!names)
        return std::unexpected(names.error());
    QList<BrowserProfile> list;
    list.reserve(names->size());
    for (const QString& name : *names)
        list.append(BrowserProfile{id(), name, name, std::nullopt});
    return list;
}

std::optional<RunningApplication> SafariBrowser::runningSafari() const {
    const auto apps = platform_.runningApplications.withApplicationID(id());
    if (apps.isEmpty())
        return std::nullopt;
    return apps.first();
}

std::optional<QList<AXElement>> SafariBrowser::fileMenuItems() const {
    const auto safari = runningSafari();
    if (!safari)
        return std::nullopt;
    const AXElement app = automation_.accessibility.applicationElement(safari->pid);
    const auto menuBar = ax_.element(u"AXMenuBar"_s, app);
    if (!menuBar)
        return std::nullopt;
    const QList<AXElement> barItems = ax_.children(*menuBar);
    std::optional<AXElement> fileItem;
    for (const AXElement& item : barItems) {
        if (ax_.title(item) == u"File"_s) {
            fileItem = item;
            break;
        }
    }
    // In other languages the File menu is the third, after the Apple and Safari menus.
    if (!fileItem) {
        if (barItems.size() < 3)
            return std::nullopt;
        fileItem = barItems[2];
    }
    const QList<AXElement> menus = ax_.children(*fileItem);
    if (menus.isEmpty())
        return std::nullopt;
    const QList<AXElement> items = ax_.children(menus.first());
    if (items.isEmpty())
        return std::nullopt;
    QList<AXElement> all;
    for (const AXElement& item : items) {
        all.append(item);
        for (const AXElement& submenu : ax_.children(item))
            all.append(ax_.children(submenu));
    }
    return all;
}

std::expected<QStringList, SafariError> SafariBrowser::profileNames() const {
    if (!automation_.accessibility.isTrusted())
        return std::unexpected(SafariError::accessibilityDenied());
    if (!runningSafari())
        return std::unexpected(SafariError::notRunning());
    const auto items = fileMenuItems();
    if (!items)
        return std::unexpected(SafariError::fileMenuUnreadable());
    QStringList titles;
    for (const AXElement& item : *items) {
        if (auto title = ax_.title(item))
            titles.append(*title);
    }
    log_.info(u"File menu items: %{public}s"_s, {LogArgument::publicList(titles)});
    const QStringList names = menuText(titles).profiles(titles);
    if (names.isEmpty())
        return std::unexpected(SafariError::noProfiles());
    return names;
}

std::expected<std::optional<QString>, SafariError>
SafariBrowser::runAppleScript(const QString& source) const {
    auto result = automation_.appleScript.run(source);
    if (result)
        return *result;
    const AppleScriptError& error = result.error();
    if (error.sourceRejected)
        return std::unexpected(SafariError::script(u"Bad script"_s));
    if (error.number == automationDeniedNumber)
        return std::unexpected(SafariError::automationDenied());
    if (error.message)
        return std::unexpected(SafariError::script(*error.message));
    return std::unexpected(SafariError::script(error.description));
}

std::expected<QList<SafariWindow>, SafariError> SafariBrowser::windows() const {
    if (!runningSafari())
        return QList<SafariWindow>();
    const auto result = runAppleScript(windowListScript);
    if (!result)
        return std::unexpected(result.error());
    return SafariWindow::parse(result->value_or(QString()));
}

QCoro::Task<std::expected<void, Error>> SafariBrowser::launchIfNeeded() {
    if (const auto safari = runningSafari(); safari && safari->isFinishedLaunching)
        co_return {};
    const auto location = appURL();
    if (!location)
        co_return std::unexpected(SafariError::notInstalled());
    OpenConfiguration configuration;
    configuration.activates = false;
    const auto launched = co_await platform_.workspace.openApplication(*location, configuration);
    if (!launched)
        co_return std::unexpected(launched.error());
    for (int check = 1; check <= launchChecks; ++check) {
        const auto safari = runningSafari();
        // Without Accessibility the menu cannot be read, so finishing the launch must do.
        const bool ready = safari && safari->isFinishedLaunching &&
                           (!automation_.accessibility.isTrusted() || fileMenuItems().has_value());
        if (ready) {
            co_await platform_.clock.sleep(readyPause);
            co_return {};
        }
        co_await platform_.clock.sleep(launchCheckInterval);
    }
    co_return std::unexpected(SafariError::launchTimeout());
}

QSet<qint64> SafariBrowser::onScreenWindowIDs() const {
    const auto safari = runningSafari();
    if (!safari)
        return {};
    const auto list = automation_.windowServer.onScreenWindows();
    if (!list)
        return {};
    QSet<qint64> ids;
    for (const OnScreenWindow& window : *list) {
        if (window.ownerPid == safari->pid)
            ids.insert(window.windowNumber);
    }
    return ids;
}

std::expected<void, SafariError> SafariBrowser::openInNewTab(qint64 windowID,
                                                             const Url& url) const {
    const auto result = runAppleScript(newTabScript(windowID, url));
    if (!result)
        return std::unexpected(result.error());
    return {};
}

std::expected<AXElement, SafariError> SafariBrowser::menuItem(const QString& profile) const {
    const QList<AXElement> items = fileMenuItems().value_or(QList<AXElement>());
    QStringList titles;
    titles.reserve(items.size());
    for (const AXElement& item : items)
        titles.append(ax_.title(item).value_or(QString()));
    const QString wanted = menuText(titles).menuTitle(profile);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (titles[i] == wanted)
            return items[i];
    }
    return std::unexpected(SafariError::menuItemMissing(wanted));
}

QCoro::Task<std::expected<void, Error>> SafariBrowser::openInNewWindow(QString profile, Url url) {
    if (!automation_.accessibility.isTrusted())
        co_return std::unexpected(SafariError::accessibilityDenied());
    const auto before = windows();
    if (!before)
        co_return std::unexpected(before.error());
    QSet<qint64> known;
    for (const SafariWindow& window : *before)
        known.insert(window.id);
    if (const auto safari = runningSafari())
        platform_.runningApplications.activate(safari->pid);
    const auto item = menuItem(profile);
    if (!item)
        co_return std::unexpected(item.error());
    // Whether the press "worked" is told by the window appearing, not by the call's result.
    (void)automation_.accessibility.performAction(*item, u"AXPress"_s);
    for (int look = 1; look <= windowLooks; ++look) {
        co_await platform_.clock.sleep(windowLookInterval);
        const auto now = windows();
        if (!now)
            co_return std::unexpected(now.error());
        for (const SafariWindow& window : *now) {
            if (known.contains(window.id))
                continue;
            const auto result = runAppleScript(setAddressScript(window.id, url));
            if (!result)
                co_return std::unexpected(result.error());
            co_return {};
        }
    }
    co_return std::unexpected(SafariError::windowTimeout());
}

// The Mac brings Safari forward by itself: no token is needed there.
QCoro::Task<std::expected<void, Error>> SafariBrowser::open(Url url, BrowserProfile profile,
                                                            OpenOptions options, QString) {
    if (options.privateWindow)
        co_return std::unexpected(PlatformError{
            u"corvane.safari"_s, 1,
            u"Safari’s private windows belong to no profile, so “%1” can’t open a link in one."_s.arg(
                profile.name)});
    const bool newWindow = options.newWindow;
    const auto launched = co_await launchIfNeeded();
    if (!launched)
        co_return launched;
    const QSet<qint64> onScreen = onScreenWindowIDs();
    if (!newWindow) {
        const auto list = windows();
        if (!list)
            co_return std::unexpected(list.error());
        for (const SafariWindow& window : *list) {
            if (window.belongs(profile.profileID) && onScreen.contains(window.id)) {
                const auto result = openInNewTab(window.id, url);
                if (!result)
                    co_return std::unexpected(result.error());
                co_return {};
            }
        }
    }
    co_return co_await openInNewWindow(profile.profileID, url);
}

} // namespace corvane
