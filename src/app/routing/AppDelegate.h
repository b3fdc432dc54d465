#pragma once

#include "app/browsers/Error.h"
#include "app/routing/LinkRequest.h"
#include "kit/Store.h"
#include "platform/Log.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace corvane {

class Alerts;
class Browser;
class BrowserRegistry;
class PromptModel;
class Prompter;
struct AppPinOffer;
struct Platform;

// The enabled browsers that are installed, in the Store's order.
QList<Browser*> activeBrowsers(const Store& store, const BrowserRegistry& browsers);

// The application's spine: takes links in, queues them, and handles them one at a time: a
// rule, the prompt, or straight to a browser when no profile is known.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    AppDelegate(Platform& platform, Store& store, BrowserRegistry& browsers, Prompter& prompt,
                Alerts& alerts, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The system's get-URL request: a link with the process that sent it.
    void handleGetURL(const GetURLEvent& event);
    // Links the system asks the app to open, without a known source.
    void openURLs(const QList<Url>& urls);

    // Reads every active browser's profiles into the Store; the browsers that failed, by id.
    QMap<QString, Error> refreshProfiles();

    Store& store() { return store_; }
    const Store& store() const { return store_; }
    const QList<LinkRequest>& queue() const { return queue_; }
    bool isBusy() const { return busy_; }
    const std::optional<LastLink>& lastLink() const { return lastLink_; }
    void clearLastLink() { lastLink_.reset(); }

    // The status menu's last-link commands. Choosing again drops the rule that opened the link
    // and queues the link for the prompt; forgetting keeps the last link but drops its rule.
    void chooseAgain();
    void forgetLastRule();

Q_SIGNALS:
    // A link's handling has completed (opened, cancelled or dropped); tests and benches wait on it.
    void linkHandled();

private:
    void processQueue();
    QCoro::Task<> run(LinkRequest request);
    QCoro::Task<> handle(LinkRequest request);
    std::unique_ptr<PromptModel> makePromptModel(const LinkRequest& request) const;
    std::optional<AppPinOffer> appPinOffer(const LinkRequest& request) const;
    QCoro::Task<> showOpenFailure(Error error, Url url, Browser& browser);
    // The link could not be handed to any browser: says why, shows the link, offers to copy it.
    QCoro::Task<> showLinkNotOpened(QString reason, Url url);
    QCoro::Task<> openWithoutAnyProfile(const Url& url, QString activationToken);
    bool optionHeld() const;

    Platform& platform_;
    Store& store_;
    Prompter& prompt_;
    Alerts& alerts_;
    BrowserRegistry& browsers_;
    QList<LinkRequest> queue_;
    bool busy_ = false;
    std::optional<LastLink> lastLink_;
    Logger log_;
};

} // namespace corvane
