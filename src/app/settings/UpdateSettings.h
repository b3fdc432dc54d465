#pragma once

#include "kit/AppInfo.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace corvane {

class AppUpdater;

// The Updates tab: whether the update service checks and downloads by itself, this build's
// version and the user's own check. The switches write to the service; what they show comes
// back through the updater's mirrors, so the tab always shows the service's real state.
class UpdateSettings final : public QWidget {
    Q_OBJECT
public:
    // `statusMenuName` is what the desktop calls the status item's menu.
    UpdateSettings(AppUpdater& updater, AppInfo info, const QString& statusMenuName,
                   QWidget* parent = nullptr);

    QSize sizeHint() const override;

private:
    void redraw();

    AppUpdater& updater_;
    QCheckBox* checksAutomatically_ = nullptr;
    QCheckBox* downloadsAutomatically_ = nullptr;
    QPushButton* checkForUpdates_ = nullptr;
};

} // namespace corvane
