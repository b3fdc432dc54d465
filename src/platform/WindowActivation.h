#pragma once

#include <QString>
#include <QWindow>

#include <functional>

namespace corvane {

// How Corvane's windows take the keyboard focus, and how a program Corvane starts gets it in
// turn, where the desktop asks for proof that the user wants the change (a Wayland
// compositor's activation tokens, a startup id).
class WindowActivation {
public:
    virtual ~WindowActivation() = default;

    // Makes the shown `window` active. `token` is the one the desktop gave the start of
    // `corvane` for the link the window is about; empty when none came.
    virtual void activate(QWindow& window, const QString& token) {
        (void)token;
        window.requestActivate();
    }
    // A token with which a program started now may take the focus from `window`, which is
    // active and answering the user's input. `done` is called once: at once with an empty
    // token where the desktop has none to give, later where it is asked, and empty when it is
    // slow to answer.
    virtual void requestToken(QWindow& window, std::function<void(QString)> done) {
        (void)window;
        done(QString());
    }
};

} // namespace corvane
