#pragma once

#include "app/browsers/FolderChooser.h"

class QWidget;

namespace corvane {

// The real folder chooser: a file dialog that keeps itself open while the chosen folder is
// refused, showing why.
class FileDialogFolderChooser final : public FolderChooser {
public:
    explicit FileDialogFolderChooser(QWidget* parent = nullptr) : parent_(parent) {}
    QCoro::Task<bool> choose(FolderRequest request) override;

private:
    QWidget* parent_;
};

} // namespace corvane
