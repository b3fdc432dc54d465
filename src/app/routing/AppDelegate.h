#pragma once

#include "app/routing/LinkFailures.h"
#include "app/routing/LinkQueue.h"
#include "app/routing/LinkRequest.h"
#include "kit/Store.h"
#include "platform/Log.h"

#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace corvane {

class Alerts;
class Browser;
class BrowserRegistry;
class LinkJournal;
class ProfileRefresher;
class Prompter;
struct Platform;

// The application's spine: takes links in, and handles each in turn from the queue: a rule,
// the prompt, or straight to a browser when no profile is known.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    AppDelegate(Platform& platform, Store& store, BrowserRegistry& browsers,
                ProfileRefresher& profiles, Prompter& prompt, Alerts& alerts,
                QObject* parent = nullptr);
    ~AppDelegate() override;

    // The system's get-URL request: a link with the process that sent it.
    void handleGetURL(const GetURLEvent& event);
    // Where each link's journal entry is marked done once the link is handled; none unless set.
    void setJournal(LinkJournal* journal) { journal_ = journal; }

    Store& store() { return store_; }
    const Store& store() const { return store_; }
    const QList<LinkRequest>& queue() const { return queue_.waiting(); }
    bool isBusy() const { return queue_.isBusy(); }
    const std::optional<LastLink>& lastLink() const { return lastLink_; }
    void clearLastLink() { lastLink_.reset(); }
    // The last link a rule opened, whose rule can be forgotten: the last link, or the one before
    // a link whose prompt was closed without a choice, which must not take the command away.
    const std::optional<LastLink>& lastRuleLink() const { return ruleLink_; }
    void clearLastRuleLink() { ruleLink_.reset(); }

    // The status menu's last-link commands. Choosing again drops the rule that opened the link
    // and queues the link for the prompt; forgetting keeps the last link but drops its rule.
    void chooseAgain();
    // A sample link, always through the prompt, so a new user sees what a click in another
    // app will bring up.
    void openTestLink();
    inline static const QString testLink = QStringLiteral("https://example.com/");
    void forgetLastRule();
    // The next link to arrive, within askNextLifetime, gets the prompt whatever the rules say:
    // what holding the prompt's key does where the desktop hides held keys.
    void askNextLink();
    bool asksNextLink() const;
    static constexpr std::chrono::seconds askNextLifetime{60};

Q_SIGNALS:
    // A link's handling has completed (opened, cancelled or dropped); tests and benches wait on it.
    void linkHandled();

private:
    // Handles the request, then marks its journal entry done.
    QCoro::Task<> handleJournaled(LinkRequest request);
    QCoro::Task<> handle(LinkRequest request);
    QCoro::Task<> openWithoutAnyProfile(const Url& url, QString activationToken);
    // Another installed browser that could take a link the `failed` one didn't; null if none.
    Browser* otherBrowser(const Browser& failed) const;
    // Option (Alt) flips the prompt's "new window" while held; the prompt modifier, chosen
    // in General, skips the rules for a link clicked with it held.
    bool optionHeld() const;
    bool promptModifierHeld() const;

    Platform& platform_;
    Store& store_;
    BrowserRegistry& browsers_;
    ProfileRefresher& profiles_;
    Prompter& prompt_;
    LinkFailures failures_;
    LinkQueue queue_;
    std::optional<LastLink> lastLink_;
    std::optional<LastLink> ruleLink_;
    // Until when the next link gets the prompt; none when it goes by the rules.
    std::optional<std::chrono::nanoseconds> askNextUntil_;
    LinkJournal* journal_ = nullptr;
    Logger log_;
};

} // namespace corvane
