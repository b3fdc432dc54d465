#include "app/routing/AppDelegate.h"

#include "app/browsers/Browser.h"
#include "app/browsers/BrowserRegistry.h"
#include "app/prompt/PromptModel.h"
#include "app/prompt/Prompter.h"
#include "app/routing/ProfileRefresher.h"
#include "app/routing/PromptContent.h"
#include "app/routing/RoutingDecision.h"
#include "kit/LinkUnwrapping.h"
#include "kit/TrackingParameters.h"
#include "platform/LinkJournal.h"
#include "platform/Platform.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace corvane {

AppDelegate::AppDelegate(Platform& platform, Store& store, BrowserRegistry& browsers,
                         ProfileRefresher& profiles, Prompter& prompt, Alerts& alerts,
                         QObject* parent)
    : QObject(parent), platform_(platform), store_(store), browsers_(browsers),
      profiles_(profiles), prompt_(prompt), failures_(alerts),
      queue_([this](LinkRequest request) { return handleJournaled(std::move(request)); }),
      log_(platform.log, u"Links"_s) {
    connect(&queue_, &LinkQueue::linkHandled, this, &AppDelegate::linkHandled);
}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::optionHeld() const {
    return platform_.eventState.modifierFlags().testFlag(Modifier::option);
}

bool AppDelegate::promptModifierHeld() const {
    const Modifier chosen = platform_.conventions.promptModifier(store_.promptModifier()).key;
    return platform_.eventState.modifierFlags().testFlag(chosen);
}

void AppDelegate::handleGetURL(const GetURLEvent& event) {
    if (!event.url)
        return;
    const auto url = Url::fromString(*event.url);
    if (!url) {
        // Not a link: it reaches no browser. `corvane` has told its terminal of what it can
        // judge; the rest is written here, the text private as links are.
        log_.error(u"Refused text that is no link: %{private}s"_s,
                   {LogArgument::privateText(*event.url)});
        if (event.journalEntry && journal_)
            journal_->done(*event.journalEntry);
        return;
    }
    LinkRequest request{*url, std::nullopt, std::nullopt, false, event.activationToken};
    request.journalEntry = event.journalEntry;
    // A link from mail or chat is routed by the link its redirector carries. It still opens as
    // it came: the redirector's check at the click may be what an organisation relies on.
    if (store_.unwrapsLinks()) {
        if (auto unwrapped = unwrapLink(*url)) {
            log_.info(u"Unwrapped a link from %{public}s"_s,
                      {LogArgument::publicText(unwrapped->redirectors.join(u", "_s))});
            request.cameAs = *url;
            request.redirectors = unwrapped->redirectors;
            request.url = unwrapped->link;
            if (!store_.opensUnwrappedLinks())
                request.opens = *url;
        }
    }
    // Then what only tracks is taken off the link that opens, when the user asked for that (a
    // redirector's own link is signed, and stays whole).
    if (store_.stripsTracking() && !request.opens) {
        if (auto stripped = withoutTrackingParameters(request.url)) {
            log_.info(u"Took tracking parameters off a link"_s);
            request.cameAs = *url;
            request.trackersRemoved = true;
            request.url = std::move(*stripped);
        }
    }
    if (event.sender)
        request.source = event.sender;
    else if (event.senderPid)
        request.source = platform_.runningApplications.withPid(*event.senderPid);
    // The title and the modifier count as they were when the link arrived, not when it is
    // handled.
    if (request.source)
        if (const auto window = platform_.windows.frontWindow(request.source->pid))
            request.sourceWindowTitle = window->title;
    request.forcePrompt = promptModifierHeld() || asksNextLink();
    askNextUntil_.reset();
    queue_.append(std::move(request));
}

void AppDelegate::askNextLink() { askNextUntil_ = platform_.clock.now() + askNextLifetime; }

bool AppDelegate::asksNextLink() const { return askNextUntil_ && platform_.clock.now() < *askNextUntil_; }

void AppDelegate::chooseAgain() {
    if (!lastLink_)
        return;
    LinkRequest request = std::move(lastLink_->request);
    request.replacesRule = lastLink_->pin;
    lastLink_.reset();
    request.forcePrompt = true; // the user asked to choose, so no rule may answer for them
    queue_.append(std::move(request));
}

void AppDelegate::openTestLink() {
    // No source app: the prompt offers no rule for Corvane's own links.
    queue_.append(LinkRequest{*Url::fromString(testLink), std::nullopt, std::nullopt, true, QString()});
}

void AppDelegate::forgetLastRule() {
    if (ruleLink_ && ruleLink_->pin)
        store_.forget(*ruleLink_->pin);
}

QCoro::Task<> AppDelegate::handleJournaled(LinkRequest request) {
    // Taken off the request, so the last link kept for choosing again holds no entry.
    const std::optional<quint64> entry = std::exchange(request.journalEntry, std::nullopt);
    co_await handle(std::move(request));
    // Opened, shown in an alert, or left in the prompt by the user: no start needs it again.
    if (entry && journal_)
        journal_->done(*entry);
}

QCoro::Task<> AppDelegate::handle(LinkRequest request) {
    const std::optional<QString> applicationID = request.sourceApplicationID();
    log_.info(u"Link from %{public}s"_s,
              {LogArgument::publicText(applicationID.value_or(u"unknown"_s))});
    log_.debug(u"Source window title: %{private}s"_s,
               {LogArgument::privateText(request.sourceWindowTitle.value_or(u"none"_s))});
    profiles_.readProfiles();
    co_await profiles_.prepareUnknownBrowsers();

    BrowserProfile profile;
    OpenOptions options;
    std::optional<Pin> pin;
    const RoutingDecision decision = decide(request, store_);
    if (std::holds_alternative<OpenWithoutProfile>(decision)) {
        co_await openWithoutAnyProfile(request.linkToOpen(), request.activationToken);
        co_return;
    }
    if (const auto* rule = std::get_if<OpenByRule>(&decision)) {
        profile = rule->profile;
        options = {rule->newWindow, rule->privateWindow};
        pin = rule->pin;
    } else {
        const auto model = makePromptModel(request, store_, browsers_, optionHeld());
        // The prompt counts the links behind this one, and keeps counting while it is open.
        PromptModel* shown = model.get();
        const auto countWaiting = [this, shown] { shown->setWaiting(int(queue_.waiting().size())); };
        countWaiting();
        connect(&queue_, &LinkQueue::waitingChanged, shown, countWaiting);
        const std::optional<Choice> choice = co_await prompt_.ask(*model);
        if (!choice) {
            // Kept, so the status menu can bring the prompt back for it; chosen again for a
            // rule's link, it is still that rule's, which can still be forgotten.
            std::optional<Pin> keptRule = std::exchange(request.replacesRule, std::nullopt);
            // Only a profile still on offer (visible, its browser on) keeps the rule forgettable.
            std::optional<BrowserProfile> ruleProfile;
            if (keptRule && store_.contains(*keptRule)) {
                for (const BrowserProfile& candidate : store_.profiles()) {
                    if (candidate.id() == keptRule->profileID())
                        ruleProfile = candidate;
                }
            }
            if (!ruleProfile)
                keptRule.reset();
            lastLink_ = LastLink{request, ruleProfile, keptRule, platform_.clock.now()};
            if (keptRule)
                ruleLink_ = lastLink_;
            co_return;
        }
        // Chosen again: the rule that answered before gives way to what was chosen now (which
        // may make it anew, its box being ticked from the start).
        if (const std::optional<Pin> replaced = std::exchange(request.replacesRule, std::nullopt))
            store_.forget(*replaced);
        store_.record(request.url, applicationID, request.sourceWindowTitle, choice->profile,
                      choice->always, choice->alwaysFromApp, choice->privateWindow);
        profile = choice->profile;
        options = {choice->newWindow, choice->privateWindow};
        if (!choice->activationToken.isEmpty())
            request.activationToken = choice->activationToken;
    }

    // Set before opening, so a failed open can still be chosen again.
    lastLink_ = LastLink{request, profile, pin, platform_.clock.now()};
    ruleLink_ = pin ? lastLink_ : std::nullopt;

    Browser* browser = browsers_.browser(profile.browserID);
    if (!browser)
        co_return;
    const auto opened =
        co_await browser->open(request.linkToOpen(), profile, options, request.activationToken);
    if (!opened)
        co_await failures_.openFailed(opened.error(), request.linkToOpen(), *browser,
                                      otherBrowser(*browser));
}

Browser* AppDelegate::otherBrowser(const Browser& failed) const {
    // An active browser first, else any installed one.
    for (Browser* browser : activeBrowsers(store_, browsers_))
        if (browser != &failed)
            return browser;
    for (Browser* browser : browsers_.allBrowsers())
        if (browser != &failed && browser->isInstalled())
            return browser;
    return nullptr;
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
        co_await failures_.notOpened(u"No supported browser is installed."_s, url);
        co_return;
    }
    log_.info(u"No profiles known, so %{public}s opens the link without a prompt"_s,
              {LogArgument::publicText(browser->name())});
    // Named: g++ 12 can't keep an initializer list alive across the suspension.
    QList<Url> links{url};
    const auto opened = co_await browser->openWithoutProfile(std::move(links), std::move(activationToken));
    if (!opened)
        co_await failures_.notOpened(opened.error().message(), url);
}

} // namespace corvane
