#include "app/routing/AppDelegate.h"

#include "app/browsers/AX.h"
#include "app/browsers/Browser.h"
#include "app/browsers/BrowserRegistry.h"
#include "app/browsers/SafariBrowser.h"
#include "app/prompt/PromptModel.h"
#include "app/prompt/Prompter.h"
#include "app/routing/Alerts.h"
#include "platform/Platform.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace corvane {

QList<Browser*> activeBrowsers(const Store& store, const BrowserRegistry& browsers) {
    QList<Browser*> active;
    for (const QString& id : store.enabledBrowsers())
        if (Browser* browser = browsers.browser(id); browser && browser->isInstalled())
            active.append(browser);
    return active;
}

AppDelegate::AppDelegate(Platform& platform, Store& store, BrowserRegistry& browsers,
                         Prompter& prompt, Alerts& alerts, QObject* parent)
    : QObject(parent), platform_(platform), store_(store), prompt_(prompt), alerts_(alerts),
      browsers_(browsers), log_(platform.log, u"Links"_s) {}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::optionHeld() const {
    return (platform_.eventState.modifierFlags() & ModifierFlag::option) != 0;
}

void AppDelegate::handleGetURL(const GetURLEvent& event) {
    if (!event.directObject)
        return;
    const auto url = Url::fromString(*event.directObject);
    if (!url)
        return; // not a link: dropped without a trace
    LinkRequest request{*url, std::nullopt, std::nullopt, false, event.activationToken};
    if (event.senderPid)
        request.source = platform_.runningApplications.withPid(*event.senderPid);
    // The title and Option count as they were when the link arrived, not when it is handled.
    if (request.source)
        request.sourceWindowTitle = AX(platform_.accessibility).windowTitle(*request.source);
    request.forcePrompt = optionHeld();
    queue_.append(std::move(request));
    processQueue();
}

void AppDelegate::openURLs(const QList<Url>& urls) {
    for (const Url& url : urls) {
        queue_.append(LinkRequest{url, std::nullopt, std::nullopt, optionHeld()});
        processQueue();
    }
}

void AppDelegate::chooseAgain() {
    if (!lastLink_)
        return;
    if (lastLink_->pin)
        store_.forget(*lastLink_->pin);
    LinkRequest request = std::move(lastLink_->request);
    lastLink_.reset();
    request.forcePrompt = true; // the user asked to choose, so no rule may answer for them
    queue_.append(std::move(request));
    processQueue();
}

void AppDelegate::forgetLastRule() {
    if (lastLink_ && lastLink_->pin)
        store_.forget(*lastLink_->pin);
}

void AppDelegate::processQueue() {
    if (busy_ || queue_.isEmpty())
        return;
    busy_ = true;
    run(queue_.takeFirst()); // runs on by itself; `busy_` keeps the next one waiting
}

QCoro::Task<> AppDelegate::run(LinkRequest request) {
    co_await handle(std::move(request));
    busy_ = false;
    Q_EMIT linkHandled();
    processQueue();
}

QCoro::Task<> AppDelegate::handle(LinkRequest request) {
    const std::optional<QString> bundleID = request.sourceBundleID();
    log_.info(u"Link from %{public}s"_s, {LogArgument::publicText(bundleID.value_or(u"unknown"_s))});
    log_.debug(u"Source window title: %{private}s"_s,
               {LogArgument::privateText(request.sourceWindowTitle.value_or(u"none"_s))});
    refreshProfiles();

    // Safari's profiles can only be read while it runs: start it once when none are known.
    const QString& safariID = BrowserProfile::safariBrowserID;
    SafariBrowser* safari = browsers_.safari();
    if (safari && store_.enabledBrowsers().contains(safariID) &&
        store_.browserProfiles().value(safariID).isEmpty() && platform_.accessibility.isTrusted()) {
        co_await safari->launchIfNeeded();
        refreshProfiles();
    }

    if (store_.profiles().isEmpty()) {
        co_await openWithoutAnyProfile(request.url, request.activationToken);
        co_return;
    }

    BrowserProfile profile;
    bool newWindow = false;
    std::optional<Pin> pin;
    std::optional<Store::PinnedChoice> rule;
    if (!request.forcePrompt)
        rule = store_.pinnedChoice(request.url, bundleID, request.sourceWindowTitle);
    if (rule) {
        profile = rule->profile;
        newWindow = store_.defaultNewWindow();
        pin = rule->pin;
    } else {
        const std::unique_ptr<PromptModel> model = makePromptModel(request);
        const std::optional<Choice> choice = co_await prompt_.ask(*model);
        if (!choice)
            co_return;
        store_.record(request.url, bundleID, request.sourceWindowTitle, choice->profile, choice->always,
                      choice->alwaysFromApp);
        profile = choice->profile;
        newWindow = choice->newWindow;
    }

    // Set before opening, so a failed open can still be chosen again.
    lastLink_ = LastLink{request, profile, pin, platform_.clock.now()};

    Browser* browser = browsers_.browser(profile.browserID);
    if (!browser)
        co_return;
    const auto opened =
        co_await browser->open(request.url, profile, newWindow, request.activationToken);
    if (!opened)
        co_await showOpenFailure(opened.error(), request.url, *browser);
}

QCoro::Task<> AppDelegate::openWithoutAnyProfile(const Url& url, QString activationToken) {
    // The first active browser; failing that, any installed one, so that a machine without
    // the enabled browser still opens the link.
    Browser* browser = nullptr;
    if (const QList<Browser*> active = activeBrowsers(store_, browsers_); !active.isEmpty())
        browser = active.first();
    for (Browser* candidate : browsers_.allBrowsers()) {
        if (browser)
            break;
        if (candidate->isInstalled())
            browser = candidate;
    }
    if (!browser) {
        // Links are private in the log: they may carry tokens.
        log_.error(u"No browser is installed, so the link can’t open: %{private}s"_s,
                   {LogArgument::privateText(url.absoluteString())});
        co_await showLinkNotOpened(u"No supported browser is installed."_s, url);
        co_return;
    }
    log_.info(u"No profiles known, so %{public}s opens the link without a prompt"_s,
              {LogArgument::publicText(browser->name())});
    if (const auto opened = browser->openWithoutProfile({url}, activationToken); !opened)
        co_await showLinkNotOpened(opened.error().localizedDescription(), url);
}

QCoro::Task<> AppDelegate::showLinkNotOpened(QString reason, Url url) {
    Alert alert;
    alert.message = u"Couldn’t open the link"_s;
    alert.informativeText = reason + u" The link was:\n"_s + url.absoluteString();
    alert.buttons = QStringList{u"Copy Link"_s, u"Cancel"_s};
    const int chosen = co_await alerts_.run(std::move(alert));
    if (chosen == 0)
        QGuiApplication::clipboard()->setText(url.absoluteString());
}

std::unique_ptr<PromptModel> AppDelegate::makePromptModel(const LinkRequest& request) const {
    const QList<BrowserProfile> profiles = store_.profiles();
    PromptModel::Content content{request.url, {}, {}, request.sourceWindowTitle, profiles, {}, {}, {}, {}};
    if (request.source) {
        content.sourceName = request.source->localizedName;
        content.sourceIcon = request.source->icon;
    }
    QStringList browserIDs;
    for (const BrowserProfile& profile : profiles) {
        if (auto detail = store_.distinguishingDetail(profile))
            content.details.insert(profile.id(), *detail);
        if (!browserIDs.contains(profile.browserID))
            browserIDs.append(profile.browserID);
    }
    // Icons only where they tell browsers apart.
    if (browserIDs.size() >= 2) {
        for (const QString& id : browserIDs)
            if (Browser* browser = browsers_.browser(id))
                if (const QIcon icon = browser->icon(); !icon.isNull())
                    content.browserIcons.insert(id, icon);
    }
    content.suggested = store_.suggestion(request.url, request.sourceBundleID(), request.sourceWindowTitle);
    content.appPinOffer = appPinOffer(request);
    const int selection = PromptModel::initialSelection(profiles, content.suggested);
    return std::make_unique<PromptModel>(std::move(content), selection, store_.defaultNewWindow(), optionHeld());
}

std::optional<AppPinOffer> AppDelegate::appPinOffer(const LinkRequest& request) const {
    if (!request.source || !request.source->bundleID || !request.source->localizedName)
        return std::nullopt;
    const auto name = store_.profileName(request.sourceWindowTitle);
    if (!name)
        return std::nullopt;
    return AppPinOffer{*request.source->localizedName, *name};
}

QCoro::Task<> AppDelegate::showOpenFailure(Error error, Url url, Browser& browser) {
    Alert alert;
    alert.message = u"Couldn’t open the link in that profile"_s;
    alert.informativeText = error.localizedDescription();
    alert.buttons = QStringList{u"Open in "_s + browser.name() + u" Anyway"_s, u"Cancel"_s};
    const int chosen = co_await alerts_.run(std::move(alert));
    if (chosen != 0)
        co_return;
    // A link that no browser took is given to the user, never dropped.
    if (const auto opened = browser.openWithoutProfile({url}); !opened)
        co_await showLinkNotOpened(opened.error().localizedDescription(), url);
}

QMap<QString, Error> AppDelegate::refreshProfiles() {
    QMap<QString, Error> problems;
    for (Browser* browser : activeBrowsers(store_, browsers_)) {
        auto profiles = browser->profiles();
        if (!profiles) {
            log_.error(u"Couldn’t read the %{public}s profiles: %{public}s"_s,
                       {LogArgument::publicText(browser->name()),
                        LogArgument::publicText(profiles.error().localizedDescription())});
            problems.insert(browser->id(), profiles.error());
            continue;
        }
        QStringList names;
        for (const BrowserProfile& profile : *profiles)
            names.append(profile.name);
        log_.info(u"%{public}s profiles: %{public}s"_s,
                  {LogArgument::publicText(browser->name()), LogArgument::publicList(names)});
        store_.setProfiles(*profiles, browser->id());
    }
    return problems;
}

} // namespace corvane
