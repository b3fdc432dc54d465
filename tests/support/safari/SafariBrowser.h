#pragma once

#include "app/browsers/Browser.h"
#include "app/browsers/BrowserRegistry.h"
#include "safari/AX.h"
#include "safari/SafariError.h"
#include "safari/SafariMenuText.h"
#include "safari/SafariWindow.h"
#include "platform/Log.h"
#include "mac/MacAutomation.h"

#include <QSet>

#include <chrono>
#include <functional>

namespace corvane {

// Safari: profiles read from the items of its File menu, links opened in a new tab of an
// on-screen window of the profile, or by pressing the profile's "New … Window" item and
// setting the new window's address with AppleScript.
class SafariBrowser final : public Browser {
public:
    using LocalizedMenuTexts = std::function<QList<SafariMenuText>()>;

    // Launch wait: up to 80 checks 0.1 s apart, then 0.4 s for Safari to settle.
    static constexpr int launchChecks = 80;
    static constexpr std::chrono::milliseconds launchCheckInterval{100};
    static constexpr std::chrono::milliseconds readyPause{400};
    // New-window wait: up to 60 looks 0.1 s apart.
    static constexpr int windowLooks = 60;
    static constexpr std::chrono::milliseconds windowLookInterval{100};

    // `localized` gives Safari's translations of its menu wording; asked only when the File
    // menu is not in English.
    SafariBrowser(Platform& platform, MacAutomation& automation, LocalizedMenuTexts localized,
                  BrowserDescriptor descriptor);

    std::expected<QList<BrowserProfile>, Error> profiles() override;
    // Safari's private windows belong to no profile: a private open is refused.
    QCoro::Task<std::expected<void, Error>> open(Url url, BrowserProfile profile,
                                                 OpenOptions options, QString activationToken) override;
    // Safari's data needs no access grant: never shows anything.
    QCoro::Task<bool> requestAccess() override { co_return false; }
    // Safari's profiles can only be read while it runs: starts it when none are known yet and
    // its menus can be read.
    QCoro::Task<bool> prepareProfiles(bool profilesKnown) override;

    // The first running Safari, or none.
    std::optional<RunningApplication> runningSafari() const;
    // The File menu's items, each followed by its submenu's items; none when unreadable.
    std::optional<QList<AXElement>> fileMenuItems() const;
    // The profile names in File-menu order.
    std::expected<QStringList, SafariError> profileNames() const;
    // The text of the script's result (none when it has none).
    std::expected<std::optional<QString>, SafariError> runAppleScript(const QString& source) const;
    // The visible and minimized windows, in Safari's order; empty when Safari is not running.
    std::expected<QList<SafariWindow>, SafariError> windows() const;
    // Starts Safari unless it is running and finished launching; completes once it is ready.
    QCoro::Task<std::expected<void, Error>> launchIfNeeded();
    // The window numbers of Safari's windows that are on screen.
    QSet<qint64> onScreenWindowIDs() const;
    std::expected<void, SafariError> openInNewTab(qint64 windowID, const Url& url) const;
    // Presses the profile's "New … Window" item, waits for the window, sets its address.
    QCoro::Task<std::expected<void, Error>> openInNewWindow(QString profile, Url url);
    // The profile's File-menu item.
    std::expected<AXElement, SafariError> menuItem(const QString& profile) const;

    static const QString windowListScript;
    static QString newTabScript(qint64 windowID, const Url& url);
    static QString setAddressScript(qint64 windowID, const Url& url);

private:
    SafariMenuText menuText(const QStringList& titles) const;

    MacAutomation& automation_;
    AX ax_;
    LocalizedMenuTexts localized_;
    Logger log_;
};

// Makes Safari's browser for the registry (the descriptors of Safari's menu format); the Mac's
// automation and Safari's translations stay with the maker.
BrowserRegistry::BrowserMaker safariBrowsers(Platform& platform, MacAutomation& automation,
                                             SafariBrowser::LocalizedMenuTexts localized);

} // namespace corvane
