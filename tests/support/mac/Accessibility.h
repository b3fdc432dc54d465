#pragma once

#include "mac/AXElement.h"

#include <expected>

namespace corvane {

// The accessibility interface of the desktop: read other applications' windows and menus, and
// press menu items. Calls are synchronous and made on the main thread.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Whether the user has allowed this process to use Accessibility.
    virtual bool isTrusted() const = 0;
    // The same check, but asks the system to show its own request for access when not trusted.
    virtual bool isTrustedWithPrompt() = 0;

    // The element of a running application, by process identifier. Always a handle; reading it
    // fails when there is no such application.
    virtual AXElement applicationElement(qint64 pid) = 0;
    virtual std::expected<AXValue, AXError> copyAttribute(const AXElement& element,
                                                          const QString& attribute) = 0;
    virtual std::expected<void, AXError> performAction(const AXElement& element,
                                                       const QString& action) = 0;
};

} // namespace corvane
