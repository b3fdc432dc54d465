#include "app/routing/MessageBoxAlerts.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace corvane {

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
    QList<QAbstractButton*> buttons;
    for (const QString& title : alert.buttons)
        buttons.append(box->addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (!buttons.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    // Above other windows and on every desktop, like the prompt.
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setWindowModality(Qt::ApplicationModal);
    QPointer<QMessageBox> guard(box);
    box->open();
    box->raise();
    box->activateWindow();
    co_await qCoro(box, &QMessageBox::finished);
    int chosen = -1;
    if (guard) {
        chosen = int(buttons.indexOf(box->clickedButton()));
        box->deleteLater();
    }
    co_return chosen;
}

} // namespace corvane
