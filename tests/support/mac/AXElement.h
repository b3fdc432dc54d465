#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <variant>

namespace corvane {

// An opaque handle to one accessibility element (an application, a window, a menu item). Only
// the backend that made it can interpret it; the null handle names nothing.
class AXElement {
public:
    AXElement() = default;
    explicit AXElement(quint64 handle) : handle_(handle) {}

    quint64 handle() const { return handle_; }
    bool isNull() const { return handle_ == 0; }

    friend bool operator==(const AXElement&, const AXElement&) = default;

private:
    quint64 handle_ = 0;
};

inline size_t qHash(const AXElement& element, size_t seed = 0) noexcept {
    return ::qHash(element.handle(), seed);
}

// Why an attribute could not be read or an action not performed.
enum class AXError {
    apiDisabled,           // this process is not trusted for Accessibility
    invalidElement,        // the element no longer exists
    attributeUnsupported,  // the element has no such attribute
    actionUnsupported,     // the element has no such action
    noValue,               // the attribute exists but has no value
    cannotComplete,        // the application did not answer
};

// The value of an attribute: an element, a list of elements, a text, a number or a truth value.
// Callers check the kind themselves, as attributes of the wrong kind count as absent.
using AXValue = std::variant<AXElement, QList<AXElement>, QString, qint64, bool>;

} // namespace corvane
