#include "app/routing/PromptContent.h"

#include "app/browsers/BrowserRegistry.h"
#include "app/prompt/PromptModel.h"
#include "kit/Store.h"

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
        if (!browserIDs.contains(profile.browserID))
            browserIDs.append(profile.browserID);
    }
    // Icons only where they tell browsers apart.
    if (browserIDs.size() >= 2) {
        for (const QString& id : browserIDs)
            if (Browser* browser = browsers.browser(id))
                if (const QIcon icon = browser->icon(); !icon.isNull())
                    content.browserIcons.insert(id, icon);
    }
    content.suggested =
        store.suggestion(request.url, request.sourceApplicationID(), request.sourceWindowTitle);
    content.appPinOffer = appPinOffer(request, store);
    const int selection = PromptModel::initialSelection(profiles, content.suggested);
    return std::make_unique<PromptModel>(std::move(content), selection, store.defaultNewWindow(),
                                         optionHeld);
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
