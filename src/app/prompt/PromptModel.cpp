#include "app/prompt/PromptModel.h"

#include "kit/Store.h"

using namespace Qt::StringLiterals;

namespace corvane {

PromptModel::PromptModel(Content content, int selection, bool newWindow, bool optionHeld,
                         QObject* parent)
    : QObject(parent), content_(std::move(content)), selection_(selection), newWindow_(newWindow),
      optionHeld_(optionHeld) {}

void PromptModel::setSelection(int value) {
    if (value == selection_)
        return;
    selection_ = value;
    Q_EMIT selectionChanged();
}

void PromptModel::setNewWindow(bool value) {
    if (value == newWindow_)
        return;
    newWindow_ = value;
    Q_EMIT newWindowChanged();
}

void PromptModel::setAlways(bool value) {
    if (value == always_)
        return;
    always_ = value;
    Q_EMIT alwaysChanged();
}

void PromptModel::setAlwaysFromApp(bool value) {
    if (value == alwaysFromApp_)
        return;
    alwaysFromApp_ = value;
    Q_EMIT alwaysFromAppChanged();
}

void PromptModel::setOptionHeld(bool value) {
    if (value == optionHeld_)
        return;
    optionHeld_ = value;
    Q_EMIT optionHeldChanged();
}

void PromptModel::setShowsOriginal(bool value) {
    // Without cameAs the original can't be turned on, since there is nothing to show; turning it
    // off is not refused.
    if (value == showsOriginal_ || (value && !content_.cameAs))
        return;
    showsOriginal_ = value;
    Q_EMIT showsOriginalChanged();
}

void PromptModel::setWaiting(int value) {
    if (value == waiting_)
        return;
    waiting_ = value;
    Q_EMIT waitingChanged();
}

QString PromptModel::linkToOpen() const {
    return opensThroughRedirector() ? *content_.cameAs : content_.url.absoluteString();
}

bool PromptModel::offerMatchesSelection() const {
    // setSelection takes any number, so the range is checked before the list is indexed.
    return content_.appPinOffer && selection_ >= 0 && selection_ < content_.profiles.size() &&
           content_.profiles[selection_].name == content_.appPinOffer->profileName;
}

QString PromptModel::sourceDescription() const {
    QStringList parts;
    if (content_.sourceName)
        parts.append(*content_.sourceName);
    if (content_.sourceWindowTitle)
        parts.append(*content_.sourceWindowTitle);
    return parts.join(u'\n');
}

QString PromptModel::siteLabel() const {
    if (auto site = Store::siteKey(content_.url))
        return *site;
    return content_.url.lastPathComponent();
}

QString PromptModel::keyLabel(int row) {
    return row >= 0 && row < 9 ? QString::number(row + 1) : u" "_s;
}

int PromptModel::initialSelection(const QList<BrowserProfile>& profiles,
                                  const std::optional<BrowserProfile>& suggested) {
    if (!suggested)
        return 0;
    // A suggestion that is not in the list gives -1, which falls back to the first row.
    const qsizetype index = profiles.indexOf(*suggested);
    return index < 0 ? 0 : int(index);
}

std::optional<Choice> PromptModel::choice(int row, bool newWindow, bool privateWindow) const {
    if (row < 0 || row >= content_.profiles.size())
        return std::nullopt;
    // The caller's newWindow is final: newWindow_ and optionHeld_ are not consulted here.
    return Choice{content_.profiles[row], newWindow, always_, alwaysFromApp_, privateWindow};
}

} // namespace corvane
