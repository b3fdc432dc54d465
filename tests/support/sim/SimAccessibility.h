#pragma once

#include "mac/Accessibility.h"

#include <QHash>
#include <QMap>

#include <functional>

namespace corvane::sim {

// A tree of accessibility elements that tests (and the simulated Safari) build. Untrusted, every
// read and action fails as the real interface does.
class SimAccessibility final : public Accessibility {
public:
    bool isTrusted() const override { return trusted_; }
    bool isTrustedWithPrompt() override;
    AXElement applicationElement(qint64 pid) override;
    std::expected<AXValue, AXError> copyAttribute(const AXElement& element,
                                                  const QString& attribute) override;
    std::expected<void, AXError> performAction(const AXElement& element,
                                               const QString& action) override;

    // Control side.
    void setTrusted(bool trusted) { trusted_ = trusted; }
    // Whether the system's request, when shown, ends with the user granting access.
    void setGrantsOnPrompt(bool grants) { grantsOnPrompt_ = grants; }
    int promptCount() const { return promptCount_; }
    // Every successful read, for tests that check nothing was touched.
    int readCount() const { return readCount_; }

    AXElement addElement();
    void setAttribute(const AXElement& element, const QString& attribute, AXValue value);
    void setAttributeError(const AXElement& element, const QString& attribute, AXError error);
    void setAction(const AXElement& element, const QString& action, std::function<void()> run);
    // The application element of a process; a provider builds it afresh for each request.
    void setApplicationElement(qint64 pid, AXElement element);
    void setApplicationProvider(qint64 pid, std::function<AXElement()> provider);
    void removeApplication(qint64 pid);

private:
    struct Node {
        QMap<QString, std::expected<AXValue, AXError>> attributes;
        QMap<QString, std::function<void()>> actions;
    };

    bool trusted_ = true;
    bool grantsOnPrompt_ = false;
    int promptCount_ = 0;
    int readCount_ = 0;
    quint64 nextHandle_ = 1;
    QHash<quint64, Node> nodes_;
    QHash<qint64, std::function<AXElement()>> applications_;
};

} // namespace corvane::sim
