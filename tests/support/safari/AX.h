#pragma once

#include "mac/Accessibility.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// Small reads over the Accessibility interface for the walk through Safari's menus. None of
// them fails: anything unreadable is absent.
class AX {
public:
    explicit AX(Accessibility& accessibility) : accessibility_(accessibility) {}

    // The attribute's value when it is itself an element.
    std::optional<AXElement> element(const QString& attribute, const AXElement& of) const;
    // The "AXChildren" elements, in order; empty when unreadable or not a list of elements.
    QList<AXElement> children(const AXElement& of) const;
    // The "AXTitle" when it is a text.
    std::optional<QString> title(const AXElement& of) const;

private:
    Accessibility& accessibility_;
};

} // namespace corvane
