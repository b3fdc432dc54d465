#pragma once

#include "app/FreedMemory.h"
#include "app/WindowCommands.h"
#include "app/browsers/BrowserRegistry.h"
#include "app/browsers/FileDialogFolderChooser.h"
#include "app/prompt/PromptController.h"
#include "app/routing/AppDelegate.h"
#include "app/routing/MessageBoxAlerts.h"
#include "app/routing/ProfileRefresher.h"
#include "app/statusmenu/StatusMenu.h"
#include "app/updates/AppUpdater.h"
#include "app/updates/UpdateFeed.h"
#include "app/updates/UpdateService.h"
#include "app/welcome/WelcomeController.h"
#include "app/welcome/WelcomeModel.h"
#include "kit/AppInfo.h"
#include "kit/Store.h"
#include "platform/Log.h"
#include "platform/Platform.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <QStringList>

#include <memory>
#include <optional>



namespace corvane {

class LinkJournal;
class LinkServer;
class SettingsWindow;
struct IncomingLink;

// The application root: owns the Store, the browsers, the prompt and link routing (and the
// status item, the windows and the updater as they come), and wires links in. Made once
// after the Qt application; everything else is handed what it needs from here.
class Application final : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Whether the prompt may have transparent parts (a compositor is running).
        bool translucentWindows = true;
        // Whether the status item goes into the desktop's tray.
        bool showTrayIcon = true;
        // The settings file did not exist before this start.
        bool firstRun = false;
        // Where releases are announced and the key they are signed with; without a feed
        // nothing is checked.
        QString updateFeedBase = corvane::updateFeedBase();
        QString updatePublicKey = corvane::updatePublicKey();
        // Makes the service of a feed; a build without one has none, and checks nothing.
        FeedServiceMaker feedUpdateService = {};
        // The browsers only this desktop can serve (Safari on a Mac); none on Linux.
        BrowserRegistry::BrowserMaker moreBrowsers = {};
        // Where links handed over are kept until they are handled; what an earlier instance
        // left there is handled at start. None: links live in memory only.
        LinkJournal* linkJournal = nullptr;
        // The settings as Store::decode made them of `defaults` ahead of time (taken from
        // here); none: decoded as the Application is made.
        Store::Decoded* decodedSettings = nullptr;
    };

    Application(Platform& platform, KeyValueStorage& defaults, Options options,
                QObject* parent = nullptr);
    ~Application() override;

    Store& store() { return store_; }
    BrowserRegistry& browsers() { return browsers_; }
    PromptController& prompt() { return prompt_; }
    AppDelegate& delegate() { return delegate_; }
    ProfileRefresher& profiles() { return profiles_; }
    AppUpdater& updater() { return updater_; }
    static constexpr int trayIconDelay = 300; // ms after start
    // How long a start without a tray waits for a panel before Settings opens in its place: at
    // login the panel often starts after Corvane.
    static constexpr std::chrono::milliseconds trayWait{5000};

    // Made when a window first needs them: the first prompt needs none.
    WindowCommands& windowCommands();
    // The status item and its menu, made a moment after start (the first link's prompt comes
    // first) or when asked for; null when the application runs without one.
    StatusMenu* statusMenu();

    // After launch: the Welcome window when other windows' titles can't be read, the Settings
    // window on a first run while Corvane is not the default browser, the profiles of the
    // enabled browsers read once, and the links an earlier instance took and never handled.
    void start();
    // Makes the Settings window on first use and brings it forward, on the tab it had.
    void showSettingsWindow();
    // The Settings window once made; null before.
    SettingsWindow* settingsWindow() const { return settingsWindow_.get(); }
    // The Welcome window's controller while one was needed; null before.
    WelcomeController* welcome() const { return welcome_.get(); }
    void showWelcome();
    // Corvane was opened again while it runs: the Welcome window when it is on screen,
    // otherwise Settings.
    void reopen();
    // Takes the links other instances hand over.
    // Takes links from `server`, and settings that `corvane --import-settings` hands over: this
    // instance writes its settings alone. `saveSettings` writes them out now (false when that
    // failed), so that an import is answered once it is saved.
    void listen(LinkServer& server, std::function<bool()> saveSettings = [] { return true; });
    // Links that reached us with the chain of processes they came through (nearest first), the
    // desktop's activation token that came with them, handed on to the browser, and the window
    // the desktop said they came from (PARENT_WINDOW_ID), if it did.
    void openLinks(const QStringList& links, const QList<qint64>& senderChain,
                   const QString& activationToken = {}, const QString& parentWindow = {});
    // The settings file at `filePath` could not be written (`reason`): tells the user.
    void settingsNotSaved(const QString& filePath, const QString& reason);
    // The settings file was written: what writing it took can go back to the system.
    void settingsSaved() { freedMemory_.releaseWhenIdle(); }

private:
    // Tells the desktop's window presence, where it has one.
    void windowShown(QWidget* window);
    // Where no tray has come a moment after the start, Settings opens in its place.
    QCoro::Task<> offerSettingsWithoutTray();
    // `links` with their journal entries (none, or one per link).
    void route(const QStringList& links, const QList<qint64>& senderChain,
               const QString& activationToken, const QString& parentWindow,
               const QList<std::optional<quint64>>& entries);
    std::unique_ptr<UpdateService> makeUpdateService(KeyValueStorage& settings);

    Platform& platform_;
    Options options_;
    FileDialogFolderChooser folderChooser_;
    BrowserRegistry browsers_;
    Store store_;
    ProfileRefresher profiles_;
    PromptController prompt_;
    MessageBoxAlerts alerts_;
    AppDelegate delegate_;
    AppInfo appInfo_;
    // Made only for an update feed: a build without one never starts the network stack.
    Logger updateLog_;
    std::unique_ptr<UpdateService> updateService_;
    AppUpdater updater_;
    FreedMemory freedMemory_;
    std::unique_ptr<WindowCommands> windowCommands_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    WelcomeModel welcomeModel_;
    std::unique_ptr<WelcomeController> welcome_;
    std::unique_ptr<StatusMenu> statusMenu_;
};

} // namespace corvane
