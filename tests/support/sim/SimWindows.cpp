#include "sim/SimWindows.h"

#include "sim/SimAccessibility.h"

using namespace Qt::StringLiterals;

namespace corvane::sim {

namespace {

std::optional<AXElement> elementOf(Accessibility& accessibility, const AXElement& of,
                                   const QString& attribute) {
    const auto value = accessibility.copyAttribute(of, attribute);
    if (!value)
        return std::nullopt;
    if (const auto* e = std::get_if<AXElement>(&*value); e && !e->isNull())
        return *e;
    return std::nullopt;
}

} // namespace

bool SimWindows::canReadTitles() const { return accessibility_.isTrusted(); }

bool SimWindows::canReadTitlesAskingUser() { return accessibility_.isTrustedWithPrompt(); }

std::optional<FrontWindow> SimWindows::frontWindow(qint64 pid) {
    if (!accessibility_.isTrusted())
        return std::nullopt;
    const AXElement app = accessibility_.applicationElement(pid);
    auto window = elementOf(accessibility_, app, u"AXFocusedWindow"_s);
    if (!window)
        window = elementOf(accessibility_, app, u"AXMainWindow"_s);
    if (!window)
        return std::nullopt;
    const auto value = accessibility_.copyAttribute(*window, u"AXTitle"_s);
    if (!value)
        return std::nullopt;
    const auto* title = std::get_if<QString>(&*value);
    if (!title || title->isEmpty())
        return std::nullopt;
    return FrontWindow{pid, std::nullopt, *title};
}

std::optional<FrontWindow> SimWindows::activeWindow() {
    const auto pid = frontmost_ ? frontmost_() : std::nullopt;
    if (!pid || !accessibility_.isTrusted())
        return std::nullopt;
    if (auto front = frontWindow(*pid))
        return front;
    return FrontWindow{*pid, std::nullopt, QString()};
}

} // namespace corvane::sim
