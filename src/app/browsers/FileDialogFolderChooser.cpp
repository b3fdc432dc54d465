#include "app/browsers/FileDialogFolderChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// A folder dialog that asks the request's check before it closes. A refusal is shown in a
// message box over the dialog, opened without a nested event loop; the dialog stays open.
class CheckingFileDialog final : public QFileDialog {
public:
    CheckingFileDialog(QWidget* parent, FolderRequest request)
        : QFileDialog(parent, request.message, request.directory), request_(std::move(request)) {}

    void accept() override {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1 && request_.validate) {
            if (const auto refusal = request_.validate(chosen.first())) {
                auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), *refusal,
                                            QMessageBox::Ok, this);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->setTextFormat(Qt::PlainText);
                box->open();
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    FolderRequest request_;
};

} // namespace

QCoro::Task<bool> FileDialogFolderChooser::choose(FolderRequest request) {
    const QString prompt = request.prompt;
    QPointer<CheckingFileDialog> dialog = new CheckingFileDialog(parent_, std::move(request));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    // The Qt dialog, so that accept() is ours to check.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setLabelText(QFileDialog::Accept, prompt);
    // Bring the app to the front first: the request usually comes from the tray.
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    co_return result == QDialog::Accepted;
}

} // namespace corvane
