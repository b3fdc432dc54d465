#include "app/Application.h"

#include "app/routing/SourceApplication.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/ProfileSettings.h"
#include "app/settings/RuleSettings.h"
#include "app/settings/SettingsWindow.h"
#include "app/settings/UpdateSettings.h"
#include "app/updates/UnconfiguredUpdateService.h"
#include "app/updates/UpdateFeed.h"
#include "kit/PortableSettings.h"
#include "platform/AppIcon.h"
#include "platform/LinkJournal.h"
#include "platform/ipc/LinkServer.h"

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace corvane {

Application::Application(Platform& platform, KeyValueStorage& defaults, Options options,
                         QObject* parent)
    : QObject(parent), platform_(platform), options_(options),
      browsers_(platform, folderChooser_, options.moreBrowsers),
      // Before the user has chosen, the desktop decides which browsers are on.
      store_(defaults, browsers_.defaultEnabledBrowsers(platform.conventions),
             options.decodedSettings ? std::move(*options.decodedSettings) : Store::decode(defaults)),
      profiles_(store_, browsers_, platform.log),
      prompt_(platform.eventState, platform.keyboardLayout, platform.conventions,
              options.translucentWindows),
      delegate_(platform, store_, browsers_, profiles_, prompt_, alerts_),
      appInfo_(thisBuild()),
      updateLog_(platform.log, u"Updates"_s), updateService_(makeUpdateService(defaults)),
      updater_(*updateService_, updateFeedURL(appInfo_, options.updateFeedBase)) {
    delegate_.setJournal(options.linkJournal);
    prompt_.setWindowActivation(platform.windowActivation);
}

StatusMenu* Application::statusMenu() {
    if (!statusMenu_ && options_.showTrayIcon) {
        statusMenu_ = std::make_unique<StatusMenu>(platform_, store_, browsers_, delegate_, profiles_, updater_,
                                                   [this] { showSettingsWindow(); });
    }
    return statusMenu_.get();
}

std::unique_ptr<UpdateService> Application::makeUpdateService(KeyValueStorage& settings) {
    // Without an update feed in this build there is nothing to check.
    if (options_.updateFeedBase.isEmpty() || !options_.feedUpdateService)
        return std::make_unique<UnconfiguredUpdateService>();
    return options_.feedUpdateService({.settings = settings,
                                       .clock = platform_.clock,
                                       .log = updateLog_,
                                       .currentVersion = appInfo_.version(),
                                       .publicKeyBase64 = options_.updatePublicKey});
}

Application::~Application() {
    // Windows and the menu first: they refer to the Store, the browsers and the routing.
    statusMenu_.reset();
    welcome_.reset();
    settingsWindow_.reset();
}

WindowCommands& Application::windowCommands() {
    if (!windowCommands_)
        windowCommands_ = std::make_unique<WindowCommands>([this] { showSettingsWindow(); }, [] { QCoreApplication::quit(); });
    return *windowCommands_;
}

void Application::windowShown(QWidget* window) {
    if (platform_.windowPresence)
        platform_.windowPresence->windowShown(window);
}

void Application::showSettingsWindow() {
    if (!settingsWindow_) {
        const auto refresh = [this] { return profiles_.refresh(); };
        settingsWindow_ = std::make_unique<SettingsWindow>(QList<SettingsWindow::Tab>{
            {u"General"_s, u"general"_s, u"preferences-system"_s, new GeneralSettings(store_, platform_, [this] { delegate_.openTestLink(); })},
            {u"Profiles"_s, u"profiles"_s, u"system-users"_s,
             new ProfileSettings(store_, browsers_, platform_.conventions, refresh)},
            {u"Rules"_s, u"rules"_s, u"view-list-details"_s, new RuleSettings(store_, browsers_, platform_)},
            {u"Updates"_s, u"updates"_s, u"system-software-update"_s, new UpdateSettings(updater_, appInfo_, platform_.conventions.statusMenuName)},
        }, platform_.conventions.settingsWindowTitle);
        windowCommands().attachTo(settingsWindow_.get());
    }
    windowShown(settingsWindow_.get());
    settingsWindow_->present();
}

void Application::showWelcome() {
    if (!welcome_) {
        welcome_ = std::make_unique<WelcomeController>(welcomeModel_, platform_, [this](QWidget* window) {
            windowCommands().attachTo(window);
            windowShown(window);
        });
    }
    welcome_->show();
}

QCoro::Task<> Application::offerSettingsWithoutTray() {
    QPointer<Application> self(this);
    co_await platform_.clock.sleep(trayWait);
    // One window at a time, and none over a prompt the user is answering (the link that
    // started Corvane has one): Settings follows the Welcome window and the links in hand.
    while (self && !platform_.statusArea.isAvailable()) {
        if (QPointer<QWidget> welcome = welcome_ ? welcome_->window() : nullptr) {
            co_await qCoro(welcome.data(), &QObject::destroyed);
            continue;
        }
        if (delegate_.isBusy() || !delegate_.queue().isEmpty()) {
            co_await qCoro(&delegate_, &AppDelegate::linkHandled);
            continue;
        }
        showSettingsWindow();
        co_return;
    }
}

void Application::start() {
    // The Welcome window asks for access to window titles, where the desktop has any to give;
    // where it has none, it would only say there is nothing to turn on, at every start.
    const bool canGrant = platform_.conventions.titlesCanBeGranted;
    const bool welcome = canGrant && !platform_.windows.canReadTitles();
    // A new user learns in Settings what Corvane does and that links don't reach it yet, and
    // can change that. Where the desktop shows no tray (GNOME without an indicator extension),
    // Settings is the way in, so it opens once at start: Corvane is never out of reach. A panel
    // still starting is waited for a moment.
    const bool settings = options_.firstRun && !isDefaultBrowser(platform_.workspace);
    if (!settings && options_.showTrayIcon && !platform_.statusArea.isAvailable())
        offerSettingsWithoutTray();
    // One window at a time: Settings follows once the Welcome window is closed.
    if (welcome) {
        showWelcome();
        if (settings && welcome_->window()) {
            connect(welcome_->window(), &QObject::destroyed, this, [this] { showSettingsWindow(); });
        }
    } else if (settings) {
        showSettingsWindow();
    }
    browsers_.locateAll();
    // What a first link's prompt doesn't need follows a moment later, and a login's or an
    // update's first link, which starts Corvane, shows its prompt before: the window icon (an
    // SVG, drawn through Qt's icon engine plug-in; each of Corvane's windows shows it, whatever
    // the icon theme has), the profiles (each link reads them first anyway) and the tray icon.
    QTimer::singleShot(trayIconDelay, this, [this] {
        if (QGuiApplication::windowIcon().isNull())
            QGuiApplication::setWindowIcon(QIcon(appIconResource()));
        profiles_.readProfiles();
        statusMenu();
    });
    // Links the last instance acknowledged and ended before handling (a crash, kill -9): the
    // senders were told they were taken, so they are opened now. Where they came from and the
    // desktop's token are of another time.
    if (options_.linkJournal) {
        for (const JournaledLink& link : options_.linkJournal->left())
            delegate_.handleGetURL({link.text, std::nullopt, {}, link.entry});
    }
    // Reading the settings and profiles is done; what it needed on the way can go.
    freedMemory_.releaseWhenIdle();
}

void Application::listen(LinkServer& server, std::function<bool()> saveSettings) {
    server.setJournal(options_.linkJournal);
    connect(&server, &LinkServer::linkReceived, this, [this](const IncomingLink& link) {
        route({link.text}, link.senderChain, link.activationToken, link.parentWindow,
              {link.journalEntry});
    });
    connect(&server, &LinkServer::reopenRequested, this, &Application::reopen);
    connect(&server, &LinkServer::nextLinkAskedFor, &delegate_, &AppDelegate::askNextLink);
    // Merged with the browsers this instance knows are installed, and over its settings as they
    // are, with a choice made a moment ago.
    server.setSettingsHandler([this, saveSettings = std::move(saveSettings)](
                                  const LinkServer::SettingsRequest& request) -> LinkServer::SettingsAnswer {
        const ImportMode mode = request.replace ? ImportMode::Replace : ImportMode::Merge;
        const auto incoming = PortableSettings::fromJson(request.settings);
        if (!incoming)
            return {false, incoming.error()};
        if (!request.apply) {
            const auto changes = importPreview(store_, *incoming, mode);
            if (!changes)
                return {false, changes.error()};
            return {true, changes->join(u'\n')};
        }
        if (const auto made = importInto(store_, *incoming, mode); !made)
            return {false, made.error()};
        if (!saveSettings())
            return {true, u"the running Corvane took the settings in, but can’t write its settings file yet (its "
                          u"Settings window says why); it tries again with its next change."_s};
        return {true, {}};
    });
}

void Application::reopen() {
    if (welcome_ && welcome_->window())
        welcome_->show();
    else
        showSettingsWindow();
}

void Application::settingsNotSaved(const QString& filePath, const QString& reason) {
    Alert alert;
    alert.message = u"Corvane couldn’t save its settings."_s;
    alert.informativeText =
        u"Your rules and choices from now on may be lost when Corvane quits. Free some disk "
        u"space or check the settings file “%1” (%2). Corvane tries again each time a setting "
        u"changes."_s.arg(filePath, reason);
    alert.buttons = QStringList{u"OK"_s};
    // Not awaited: routing goes on while the alert is up.
    alerts_.run(std::move(alert));
}

void Application::openLinks(const QStringList& links, const QList<qint64>& senderChain,
                            const QString& activationToken, const QString& parentWindow) {
    route(links, senderChain, activationToken, parentWindow, {});
}

void Application::route(const QStringList& links, const QList<qint64>& senderChain,
                        const QString& activationToken, const QString& parentWindow,
                        const QList<std::optional<quint64>>& entries) {
    if (links.isEmpty())
        return;
    // Whether Option is held counts as it was when the links arrived; the display server
    // answers while the sender is looked up.
    platform_.eventState.askModifierFlags();
    auto source = sourceApplication(senderChain, platform_.runningApplications);
    // GLib (gio open, GTK apps, xdg-open on GNOME) and the sandbox portal start the handler
    // from a process of their own, so the chain names no application: the link came from the
    // window the portal names, else from the window the user was in when it arrived.
    if (!source) {
        std::optional<FrontWindow> window;
        if (!parentWindow.isEmpty())
            window = platform_.windows.windowWithHandle(parentWindow);
        if (!window)
            window = platform_.windows.activeWindow();
        // Corvane's own window (its prompt, Settings) is never where a link came from; the
        // platform gives the one before it where it can tell.
        if (window && window->pid != QCoreApplication::applicationPid()) {
            if (auto app = platform_.runningApplications.withPid(window->pid); app && app->applicationID)
                source = std::move(app);
        }
    }
    const std::optional<qint64> pid = source ? std::optional(source->pid) : std::nullopt;
    for (qsizetype i = 0; i < links.size(); ++i)
        delegate_.handleGetURL({links[i], pid, activationToken, entries.value(i), source});
    // Opening and remembering a choice rewrite the settings file.
    freedMemory_.releaseWhenIdle();
}

} // namespace corvane
