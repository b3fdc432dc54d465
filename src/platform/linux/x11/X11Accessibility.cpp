#include "platform/linux/x11/X11Accessibility.h"

#include "platform/linux/x11/X11Session.h"

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

namespace {

// Application handles carry this bit and the pid; window handles are X window ids.
constexpr quint64 applicationBit = quint64(1) << 62;

bool isApplication(const AXElement& element) { return element.handle() & applicationBit; }
qint64 pidOf(const AXElement& element) { return qint64(element.handle() & ~applicationBit); }

} // namespace

bool X11Accessibility::isTrusted() const { return x11_.isConnected(); }

AXElement X11Accessibility::applicationElement(qint64 pid) {
    return AXElement(applicationBit | quint64(pid));
}

std::expected<AXValue, AXError> X11Accessibility::copyAttribute(const AXElement& element,
                                                                  const QString& attribute) {
    if (!x11_.isConnected())
        return std::unexpected(AXError::apiDisabled);
    if (element.isNull())
        return std::unexpected(AXError::invalidElement);
    if (!isApplication(element)) {
        if (attribute != u"AXTitle"_s)
            return std::unexpected(AXError::attributeUnsupported);
        if (auto title = x11_.title(element.handle()))
            return AXValue(*title);
        return std::unexpected(AXError::noValue);
    }
    const qint64 pid = pidOf(element);
    if (attribute == u"AXFocusedWindow"_s) {
        const auto active = x11_.activeWindow();
        if (active && x11_.pid(*active) == pid)
            return AXValue(AXElement(*active));
        return std::unexpected(AXError::noValue);
    }
    if (attribute == u"AXMainWindow"_s || attribute == u"AXWindows"_s) {
        const auto windows = x11_.windows();
        if (!windows)
            return std::unexpected(AXError::cannotComplete);
        QList<AXElement> owned;
        for (const X11Session::Window& window : *windows) {
            if (window.pid == pid && (window.onScreen || attribute == u"AXWindows"_s))
                owned.append(AXElement(window.id));
        }
        if (attribute == u"AXWindows"_s)
            return AXValue(owned);
        if (owned.isEmpty())
            return std::unexpected(AXError::noValue);
        return AXValue(owned.first());
    }
    return std::unexpected(AXError::attributeUnsupported);
}

std::expected<void, AXError> X11Accessibility::performAction(const AXElement& element,
                                                               const QString& action) {
    if (!x11_.isConnected())
        return std::unexpected(AXError::apiDisabled);
    if (!isApplication(element) && action == u"AXRaise"_s) {
        if (x11_.activate(element.handle()))
            return {};
        return std::unexpected(AXError::cannotComplete);
    }
    return std::unexpected(AXError::actionUnsupported);
}

} // namespace corvane::linux_desktop
