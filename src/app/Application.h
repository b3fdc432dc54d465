#pragma once

#include "app/browsers/BrowserRegistry.h"
#include "app/browsers/FileDialogFolderChooser.h"
#include "app/prompt/PromptController.h"
#include "app/routing/AppDelegate.h"
#include "app/routing/MessageBoxAlerts.h"
#include "kit/Store.h"
#include "platform/Log.h"
#include "platform/Platform.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QSystemTrayIcon;
class QMenu;

namespace corvane {

class LinkServer;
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
        // Whether a tray icon offers the way out.
        bool showTrayIcon = true;
    };

    Application(Platform& platform, KeyValueStorage& defaults, Options options,
                QObject* parent = nullptr);
    ~Application() override;

    Store& store() { return store_; }
    BrowserRegistry& browsers() { return browsers_; }
    PromptController& prompt() { return prompt_; }
    AppDelegate& delegate() { return delegate_; }

    // After launch: reads the profiles of the enabled browsers once.
    void start();
    // Takes the links other instances hand over.
    void listen(LinkServer& server);
    // Links that reached us with the chain of processes they came through (nearest first).
    void openLinks(const QStringList& links, const QList<qint64>& senderChain);

private:
    void makeTrayIcon();

    Platform& platform_;
    Logger safariLog_;
    FileDialogFolderChooser folderChooser_;
    BrowserRegistry browsers_;
    Store store_;
    PromptController prompt_;
    MessageBoxAlerts alerts_;
    AppDelegate delegate_;
    std::unique_ptr<QMenu> trayMenu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

} // namespace corvane
