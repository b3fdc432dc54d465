#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace corvane {

class AppDelegate;
class ProfileRefresher;
class AppUpdater;
class BrowserRegistry;
class Store;
struct LastLink;
struct Platform;

// The status item in the panel's tray and its menu. The menu is filled afresh each time it
// opens: a pending update first, then for a short while after a link opened the offer to
// choose again for it (and to forget the rule that opened it), then the fixed commands.
class StatusMenu final : public QObject {
    Q_OBJECT
public:
    // How long after a link opened the menu still offers it, on the clock that counts in sleep.
    static constexpr std::chrono::seconds lastLinkLifetime{20};

    StatusMenu(Platform& platform, Store& store, BrowserRegistry& browsers, AppDelegate& delegate,
               ProfileRefresher& profiles, AppUpdater& updater, std::function<void()> showSettings,
               QObject* parent = nullptr);
    ~StatusMenu() override;

    // The tray icon; none until the desktop shows a tray.
    QSystemTrayIcon* statusItem() const { return statusItem_; }
    QMenu& menu() const { return *menu_; }

    // Fills the menu afresh; runs whenever it is about to show.
    void buildMenu();

    // The menu's commands.
    void showPendingUpdate();
    void forgetLastRule();
    void chooseAgain();
    void askNextLink();
    void showSettings();
    void refreshFromMenu();
    void checkForUpdates();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showStatusItem();
    void popUpMenu();
    QAction* addItem(const QString& text, void (StatusMenu::*command)(),
                     const QKeySequence& key = {});
    QString ruleLabel(const LastLink& link) const;
    void updateCheckItem();

    Platform& platform_;
    Store& store_;
    BrowserRegistry& browsers_;
    AppDelegate& delegate_;
    ProfileRefresher& profiles_;
    AppUpdater& updater_;
    std::function<void()> showSettings_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* statusItem_ = nullptr;
    QPointer<QAction> checkItem_;
};

} // namespace corvane
