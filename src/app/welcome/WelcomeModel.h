#pragma once

#include <QObject>

namespace corvane {

// Where the Welcome window stands: nothing asked yet, the user was asked to turn the access
// on, or the access is on.
enum class WelcomeStep { explain, waiting, granted };

// The Welcome window's one piece of state; the view redraws when it changes.
class WelcomeModel final : public QObject {
    Q_OBJECT
public:
    explicit WelcomeModel(QObject* parent = nullptr) : QObject(parent) {}

    WelcomeStep step() const { return step_; }
    void setStep(WelcomeStep step) {
        if (step == step_)
            return;
        step_ = step;
        Q_EMIT stepChanged();
    }

Q_SIGNALS:
    void stepChanged();

private:
    WelcomeStep step_ = WelcomeStep::explain;
};

} // namespace corvane
