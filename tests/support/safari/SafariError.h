#pragma once

#include "platform/PlatformError.h"

#include <QString>

namespace corvane {

// A failure of Safari automation: reading its menu, listing its windows or opening a link. It is
// one of the Mac's errors (domain "Safari"), so the app shows it as it shows any other.
class SafariError : public PlatformError {
public:
    enum class Case {
        menuItemMissing,
        script,
        notInstalled,
        notRunning,
        launchTimeout,
        accessibilityDenied,
        fileMenuUnreadable,
        noProfiles,
        windowTimeout,
        automationDenied,
    };

    // The File-menu title that was looked for, such as "New Work Window".
    static SafariError menuItemMissing(QString title) {
        return {Case::menuItemMissing, std::move(title)};
    }
    // An AppleScript failure, with the engine's message.
    static SafariError script(QString message) { return {Case::script, std::move(message)}; }
    static SafariError notInstalled() { return {Case::notInstalled}; }
    static SafariError notRunning() { return {Case::notRunning}; }
    static SafariError launchTimeout() { return {Case::launchTimeout}; }
    static SafariError accessibilityDenied() { return {Case::accessibilityDenied}; }
    static SafariError fileMenuUnreadable() { return {Case::fileMenuUnreadable}; }
    static SafariError noProfiles() { return {Case::noProfiles}; }
    static SafariError windowTimeout() { return {Case::windowTimeout}; }
    static SafariError automationDenied() { return {Case::automationDenied}; }

    Case kind() const { return Case(code); }
    // The title of menuItemMissing or the message of script; empty for the other cases.
    const QString& text() const { return text_; }

    friend bool operator==(const SafariError&, const SafariError&) = default;

private:
    SafariError(Case c, QString text = {});

    QString text_;
};

} // namespace corvane
