#include "app/routing/PromptContent.h"

#include "app/browsers/BrowserRegistry.h"
#include "app/prompt/PromptModel.h"
#include "kit/Store.h"

using namespace Qt::StringLiterals;

namespace corvane {

std::unique_ptr<PromptModel> makePromptModel(const LinkRequest& request, const Store& store,
                                             const BrowserRegistry& browsers, bool optionHeld) {
    const QList<BrowserProfile> profiles = store.profiles();
    PromptModel::Content content{request.url, {}, {}, request.sourceWindowTitle, profiles, {}, {}, {}, {}};
    if (request.source) {
        content.sourceName = request.source->localizedName;
        content.sourceIcon = request.source->icon;
    }
    QStringList browserIDs;
    for (const BrowserProfile& profile : profiles) {
        if (auto detail = store.distinguishingDetail(profile))
            content.details.insert(profile.id(), *detail);
        if (!browserIDs.contains(profile.browserID)) {
            browserIDs.append(profile.browserID);
            if (Browser* browser = browsers.browser(profile.browserID))
                content.browserNames.insert(profile.browserID, browser->name());
        }
    }
    if (auto grounded = store.groundedSuggestionWithReason(request.url, request.sourceApplicationID(),
                                                           request.sourceWindowTitle)) {
        content.suggested = std::move(grounded->profile);
        content.suggestionReason = grounded->reason;
        // The account the link names shows beside the profile signed in to it.
        if (grounded->reason == SuggestionReason::account && content.suggested->detail)
            content.details.insert(content.suggested->id(), *content.suggested->detail);
    }
    // Icons only where they tell browsers apart; a browser without one is named beside each
    // of its profiles instead.
    if (browserIDs.size() >= 2) {
        QHash<QString, QString> unnamed; // browser id → name, for those without an icon
        for (const QString& id : browserIDs) {
            Browser* browser = browsers.browser(id);
            if (!browser)
                continue;
            if (const QIcon icon = browser->icon(); !icon.isNull())
                content.browserIcons.insert(id, icon);
            else
                unnamed.insert(id, browser->name());
        }
        for (const BrowserProfile& profile : profiles) {
            const auto name = unnamed.constFind(profile.browserID);
            if (name == unnamed.constEnd())
                continue;
            const QString detail = content.details.value(profile.id());
            content.details.insert(profile.id(), detail.isEmpty() ? *name : *name + u" · "_s + detail);
        }
    }
    content.appPinOffer = appPinOffer(request, store);
    content.activationToken = request.activationToken;
    if (request.cameAs) {
        content.cameAs = request.cameAs->absoluteString();
        content.redirector = request.redirectors.value(0);
        content.trackersRemoved = request.trackersRemoved;
        content.opensThroughRedirector = request.opens.has_value();
    }
    content.promptModifier = store.promptModifier();
    // Chosen again for a link a rule opened: the rule shows as its box ticked, on the rule's
    // profile, so that a choice left as it is keeps the rule.
    const std::optional<Pin>& rule = request.replacesRule;
    if (rule && store.contains(*rule)) {
        for (const BrowserProfile& profile : profiles) {
            if (profile.id() == rule->profileID()) {
                content.suggested = profile;
                content.suggestionReason = SuggestionReason::rule;
            }
        }
    }
    const int selection = PromptModel::initialSelection(profiles, content.suggested);
    auto model = std::make_unique<PromptModel>(std::move(content), selection, store.defaultNewWindow(),
                                               optionHeld);
    if (rule && store.contains(*rule)) {
        if (rule->isSite())
            model->setAlways(true);
        else if (model->appPinOffer())
            model->setAlwaysFromApp(true);
    }
    return model;
}

std::optional<AppPinOffer> appPinOffer(const LinkRequest& request, const Store& store) {
    if (!request.source || !request.source->applicationID || !request.source->localizedName)
        return std::nullopt;
    const auto name = store.profileName(request.sourceWindowTitle);
    if (!name)
        return std::nullopt;
    return AppPinOffer{*request.source->localizedName, *name};
}

} // namespace corvane
