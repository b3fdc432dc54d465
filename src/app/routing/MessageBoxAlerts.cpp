#include "app/routing/MessageBoxAlerts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <coroutine>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

QMessageBox::ButtonRole messageBoxRole(Alert::Role role) {
    switch (role) {
    case Alert::Role::confirm:
        return QMessageBox::AcceptRole;
    case Alert::Role::action:
        return QMessageBox::ActionRole;
    case Alert::Role::cancel:
        return QMessageBox::RejectRole;
    }
    return QMessageBox::AcceptRole;
}

// The box's end, awaited. The caller goes on in the event-loop turn after the one that ended the
// box, so the click or key is handled first; a quit closes the box and ends the loop with no
// turn to come, so the caller then goes on as the application quits, before anything is torn down.
class BoxFinished {
public:
    explicit BoxFinished(QMessageBox& box) : box_(box) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        // Shared by both ways on, whichever comes first; the other then finds nothing to resume.
        auto continuation = std::make_shared<std::coroutine_handle<>>(handle);
        const auto resume = [continuation] {
            if (const std::coroutine_handle<> waiting = std::exchange(*continuation, {}))
                waiting.resume();
        };
        QMessageBox* box = &box_;
        QObject::connect(box, &QDialog::finished, box, [box, resume] {
            QMetaObject::invokeMethod(box, resume, Qt::QueuedConnection);
        });
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, box, resume);
    }
    void await_resume() const noexcept {}

private:
    QMessageBox& box_;
};

} // namespace

QCoro::Task<int> MessageBoxAlerts::run(Alert alert) {
    auto* box = new QMessageBox();
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setIcon(QMessageBox::Warning);
    box->setText(alert.message);
    box->setInformativeText(alert.informativeText);
    box->setTextFormat(Qt::PlainText);
    // The box's text format doesn't reach its detail label, which would read a text whose first
    // line holds a tag (a link, a profile or file name) as markup: every alert text is literal.
    if (auto* detail = box->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s))
        detail->setTextFormat(Qt::PlainText);
    // The desktop places each button by its role; the answer stays its place in the alert.
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
        const Alert::Role role = alert.roles.value(i, Alert::Role::confirm);
        buttons.append(box->addButton(alert.buttons[i], messageBoxRole(role)));
        if (role == Alert::Role::cancel)
            box->setEscapeButton(buttons.last());
    }
    if (!buttons.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    // Above other windows and on every desktop, like the prompt.
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setWindowModality(Qt::ApplicationModal);
    QPointer<QMessageBox> guard(box);
    box->open();
    box->raise();
    box->activateWindow();
    BoxFinished finished(*box);
    co_await finished;
    int chosen = -1;
    if (guard) {
        // Closed rather than clicked (the window's close, a quit, or still open as the
        // application quits): the cancel button's answer.
        QAbstractButton* clicked = box->clickedButton();
        chosen = int(buttons.indexOf(clicked ? clicked : box->escapeButton()));
        box->deleteLater();
    }
    co_return chosen;
}

} // namespace corvane
