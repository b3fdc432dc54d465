#include "app/welcome/WelcomeController.h"

#include "app/welcome/WelcomeView.h"
#include "platform/Platform.h"

#include <QEvent>
#include <QLayout>

#include <algorithm>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace corvane {

WelcomeController::WelcomeController(WelcomeModel& model, Platform& platform,
                                     std::function<void(QWidget*)> windowShown, QObject* parent)
    : QObject(parent), model_(model), platform_(platform), windowShown_(std::move(windowShown)) {}

WelcomeController::~WelcomeController() {
    ++watchGeneration_;
    delete window_.data();
}

void WelcomeController::show() {
    if (!window_) {
        auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                                Qt::CustomizeWindowHint);
        window->setObjectName(u"welcomeWindow"_s);
        window->setWindowTitle(u"Welcome to Corvane"_s);
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The view's actions reach this controller only while it exists.
        QPointer<WelcomeController> self(this);
        layout->addWidget(new WelcomeView(model_, platform_.conventions.welcome,
                                          {[self] { if (self) self->ask(); },
                                           [self] { if (self) self->close(); },
                                           [self] { if (self) self->openSettings(); }},
                                          window));
        window->installEventFilter(this);
        window_ = window;
        fitWindow();
        // Each step has its own text: the window grows or shrinks to it.
        connect(&model_, &WelcomeModel::stepChanged, window, [this] { fitWindow(); });
    }
    if (windowShown_)
        windowShown_(window_);
    bringForward();
    // One watch at a time: a new one replaces the last.
    watch(++watchGeneration_);
}

void WelcomeController::fitWindow() {
    if (!window_)
        return;
    // The texts have their heights at the column's width; the window takes what they need.
    const int width = WelcomeView::width;
    QLayout* layout = window_->layout();
    layout->activate();
    window_->setFixedSize(width, std::max(layout->totalSizeHint().height(), layout->totalMinimumSize().height()));
}

void WelcomeController::bringForward() {
    if (!window_)
        return;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void WelcomeController::ask() {
    // The desktop may show its own request for the access.
    (void)platform_.windows.canReadTitlesAskingUser();
    model_.setStep(WelcomeStep::waiting);
}

void WelcomeController::close() {
    if (window_)
        window_->close();
}

void WelcomeController::openSettings() {
    const QString link = platform_.conventions.accessibilitySettingsURL;
    if (!link.isEmpty())
        platform_.workspace.openURL(QUrl(link));
    else // Corvane takes the step itself (GNOME's extension): again.
        (void)platform_.windows.canReadTitlesAskingUser();
}

bool WelcomeController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close) {
        // The window is going: its watch ends with it, and the step stays as it is.
        ++watchGeneration_;
        window_ = nullptr;
    }
    return QObject::eventFilter(watched, event);
}

QCoro::Task<> WelcomeController::watch(quint64 generation) {
    QPointer<WelcomeController> self(this);
    while (self && generation == watchGeneration_) {
        if (platform_.windows.canReadTitles()) {
            model_.setStep(WelcomeStep::granted);
            bringForward();
            co_return;
        }
        co_await platform_.clock.sleep(1s);
    }
}

} // namespace corvane
