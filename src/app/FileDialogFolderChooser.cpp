#include "FileDialogFolderChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// A folder dialog that asks the request's check before it closes.
class CheckingFileDialog final : public QFileDialog {
public:
    CheckingFileDialog(QWidget* parent, const FolderRequest& request)
        : QFileDialog(parent, request.message, request.directory), request_(request) {}

    void accept() override {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1 && request_.validate) {
            if (const auto refusal = request_.validate(chosen.first())) {
                QMessageBox::warning(this, windowTitle(), *refusal);
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    const FolderRequest& request_;
};

} // namespace

bool FileDialogFolderChooser::choose(const FolderRequest& request) {
    CheckingFileDialog dialog(parent_, request);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // The Qt dialog, so that accept() is ours to check.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setLabelText(QFileDialog::Accept, request.prompt);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Bring the app to the front first: the request usually comes from the tray.
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace corvane
