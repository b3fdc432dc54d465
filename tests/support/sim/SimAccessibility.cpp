#include "sim/SimAccessibility.h"

namespace corvane::sim {

bool SimAccessibility::isTrustedWithPrompt() {
    if (!trusted_) {
        ++promptCount_;
        if (grantsOnPrompt_)
            trusted_ = true;
        // The system's request is answered later; this call still reports the state before it.
        return false;
    }
    return true;
}

AXElement SimAccessibility::applicationElement(qint64 pid) {
    if (const auto it = applications_.find(pid); it != applications_.end())
        return (*it)();
    // A handle to nothing: reading it fails, as for a process that does not answer.
    return AXElement(nextHandle_++);
}

std::expected<AXValue, AXError> SimAccessibility::copyAttribute(const AXElement& element,
                                                                const QString& attribute) {
    if (!trusted_)
        return std::unexpected(AXError::apiDisabled);
    const auto node = nodes_.constFind(element.handle());
    if (node == nodes_.constEnd())
        return std::unexpected(AXError::cannotComplete);
    const auto value = node->attributes.constFind(attribute);
    if (value == node->attributes.constEnd())
        return std::unexpected(AXError::attributeUnsupported);
    if (value->has_value())
        ++readCount_;
    return *value;
}

std::expected<void, AXError> SimAccessibility::performAction(const AXElement& element,
                                                             const QString& action) {
    if (!trusted_)
        return std::unexpected(AXError::apiDisabled);
    const auto node = nodes_.constFind(element.handle());
    if (node == nodes_.constEnd())
        return std::unexpected(AXError::invalidElement);
    const auto run = node->actions.constFind(action);
    if (run == node->actions.constEnd())
        return std::unexpected(AXError::actionUnsupported);
    // Copied: the action may rebuild the tree this node lives in.
    const std::function<void()> call = *run;
    call();
    return {};
}

AXElement SimAccessibility::addElement() {
    const AXElement element(nextHandle_++);
    nodes_.insert(element.handle(), Node{});
    return element;
}

void SimAccessibility::setAttribute(const AXElement& element, const QString& attribute,
                                    AXValue value) {
    nodes_[element.handle()].attributes.insert(attribute, std::move(value));
}

void SimAccessibility::setAttributeError(const AXElement& element, const QString& attribute,
                                         AXError error) {
    nodes_[element.handle()].attributes.insert(attribute, std::unexpected(error));
}

void SimAccessibility::setAction(const AXElement& element, const QString& action,
                                 std::function<void()> run) {
    nodes_[element.handle()].actions.insert(action, std::move(run));
}

void SimAccessibility::setApplicationElement(qint64 pid, AXElement element) {
    applications_.insert(pid, [element] { return element; });
}

void SimAccessibility::setApplicationProvider(qint64 pid, std::function<AXElement()> provider) {
    applications_.insert(pid, std::move(provider));
}

void SimAccessibility::removeApplication(qint64 pid) { applications_.remove(pid); }

} // namespace corvane::sim
