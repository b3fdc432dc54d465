#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class QFileSystemWatcher;
class QTimer;

namespace corvane {

class Store;
class Workspace;
struct Platform;

// Whether Corvane opens https links (http is not looked at): the application that would open
// a fixed probe link is Corvane itself (`named`), and its entry can start it (no problem).
struct DefaultBrowserState {
    bool named = false;
    std::optional<QString> entryProblem;
    bool isDefault() const { return named && !entryProblem; }
};
DefaultBrowserState defaultBrowserState(Workspace& workspace);
bool isDefaultBrowser(Workspace& workspace);

// The General tab: the default web browser, reading other windows' titles, launch at login,
// and the default of the prompt's "new window". The first three only show the system's state,
// read again whenever the tab comes on screen and whenever Corvane becomes active; while it is
// shown, the default browser's row also follows Corvane's own entry and the program it starts.
class GeneralSettings final : public QWidget {
    Q_OBJECT
public:
    // `sendTestLink` shows the prompt for a sample link; none: no such button.
    GeneralSettings(Store& store, Platform& platform, std::function<void()> sendTestLink = {},
                    QWidget* parent = nullptr);

    // Reads the three system states again.
    void refresh();
    // Makes Corvane the handler of http, then https; a refused scheme does not stop the next.
    QCoro::Task<> makeDefault();

    bool isDefaultBrowser() const { return isDefaultBrowser_; }
    bool accessibilityGranted() const { return accessibilityGranted_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void readDefaultBrowser();
    void showStates();
    void grantAccess();
    void applyLaunchAtLogin(bool on);
    // Watches what the entry's problem is judged by, as it is now.
    void watchOwnEntry();

    Store& store_;
    Platform& platform_;
    bool isDefaultBrowser_ = false;
    bool accessibilityGranted_ = false;
    std::optional<QString> caveat_;
    std::optional<QString> entryProblem_;

    QWidget* defaultValue_ = nullptr;
    QPushButton* makeDefaultButton_ = nullptr;
    QWidget* isDefaultLabel_ = nullptr;
    QLabel* caveatLabel_ = nullptr;
    QWidget* accessValue_ = nullptr;
    QPushButton* grantButton_ = nullptr;
    QWidget* grantedLabel_ = nullptr;
    QLabel* unreadableLabel_ = nullptr;
    // A compositor's reading of titles starts a moment after Corvane does (a script loaded
    // into it, a socket answering), and may stop: the row follows while it is shown.
    QTimer* titlesWatch_ = nullptr;
    // An entry pointing at a build folder since moved or deleted turns the row to Repair at
    // once; a burst of changes (a build writing its folder) is read once, after it.
    QFileSystemWatcher* entryWatch_ = nullptr;
    QTimer* entryRead_ = nullptr;
    QCheckBox* launchAtLogin_ = nullptr;
    QComboBox* promptModifier_ = nullptr;
};

} // namespace corvane
