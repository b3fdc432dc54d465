#pragma once

#include "app/welcome/WelcomeModel.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace corvane {

struct Platform;

// Shows the Welcome window, asks the desktop for access to other windows' titles, and watches
// once a second until the access is there; then the window shows a tick and comes forward.
// Closing the window stops the watch; showing it again makes a new window on the same model.
class WelcomeController final : public QObject {
    Q_OBJECT
public:
    // `windowShown` is told about each window put on screen (the Dock icon tracks it).
    WelcomeController(WelcomeModel& model, Platform& platform,
                      std::function<void(QWidget*)> windowShown, QObject* parent = nullptr);
    ~WelcomeController() override;

    void show();
    void ask();
    void close();
    void openSettings();

    // The window while it is on screen; null before and after.
    QWidget* window() const { return window_; }
    WelcomeModel& model() { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> watch(quint64 generation);
    void bringForward();
    void fitWindow();

    WelcomeModel& model_;
    Platform& platform_;
    std::function<void(QWidget*)> windowShown_;
    QPointer<QWidget> window_;
    // Each watch runs while its number is the current one; closing or showing again moves on.
    quint64 watchGeneration_ = 0;
};

} // namespace corvane
