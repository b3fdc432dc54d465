#include "safari/SafariError.h"

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

QString describe(SafariError::Case c, const QString& text) {
    using Case = SafariError::Case;
    switch (c) {
    case Case::menuItemMissing:
        return u"Couldn’t find “"_s + text +
               u"” in Safari’s File menu. The profile may have been renamed. Use Refresh Profiles in Settings."_s;
    case Case::script:
        return text;
    case Case::notInstalled:
        return u"Safari isn’t installed."_s;
    case Case::notRunning:
        return u"Safari isn’t running. Open Safari, then click Refresh Profiles."_s;
    case Case::launchTimeout:
        return u"Safari took too long to start."_s;
    case Case::accessibilityDenied:
        return u"Corvane needs Accessibility access to read your Safari profiles and open profile windows. Turn it on in System Settings › Privacy & Security › Accessibility."_s;
    case Case::fileMenuUnreadable:
        return u"Couldn’t read Safari’s File menu."_s;
    case Case::noProfiles:
        return u"Safari’s File menu has no “New ‹Profile› Window” items. Make a profile in Safari › Settings › Profiles."_s;
    case Case::windowTimeout:
        return u"Safari didn’t open the new window in time."_s;
    case Case::automationDenied:
        return u"Corvane isn’t allowed to control Safari. Turn it on in System Settings › Privacy & Security › Automation."_s;
    }
    return {};
}

} // namespace

SafariError::SafariError(Case c, QString text)
    : PlatformError{u"Safari"_s, qint64(c), describe(c, text)}, text_(std::move(text)) {}

} // namespace corvane
