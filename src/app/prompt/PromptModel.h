#pragma once

#include "app/prompt/Choice.h"
#include "kit/BrowserProfile.h"
#include "kit/SuggestionReason.h"
#include "kit/Url.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>

#include <optional>

namespace corvane {

// The whole state of one prompt. The fixed part is filled in when the model is made; the
// view and the controller change the observable part (selection and the check boxes).
class PromptModel final : public QObject {
    Q_OBJECT
public:
    struct Content {
        Url url;
        std::optional<QString> sourceName;
        QIcon sourceIcon; // null when the link has no source app
        std::optional<QString> sourceWindowTitle;
        QList<BrowserProfile> profiles;
        QHash<QString, QString> details;  // profile id → distinguishing detail
        QHash<QString, QIcon> browserIcons; // browser id → icon; empty for a single browser
        std::optional<BrowserProfile> suggested;
        std::optional<AppPinOffer> appPinOffer;
        // The link as it came, where unwrapping or taking off trackers changed it, and the
        // host of the redirector that wrapped it (empty when none did).
        std::optional<QString> cameAs = {};
        QString redirector = {};
        bool trackersRemoved = false;
        // The desktop's proof that the user asked for this link, for the prompt to take the
        // focus with.
        QString activationToken = {};
        // A wrapped link opens as it came, through its redirector: `url` is the link inside,
        // which the prompt shows and the choice is remembered by.
        bool opensThroughRedirector = false;
        // The key the user holds while clicking a link to get the prompt, by its stored name
        // (none: the desktop's default).
        std::optional<QString> promptModifier = {};
        // What stands behind `suggested`, for a screen reader to say.
        SuggestionReason suggestionReason = SuggestionReason::earlierChoice;
        // Browser id → its name, for a screen reader to say beside each profile.
        QHash<QString, QString> browserNames = {};
    };

    PromptModel(Content content, int selection, bool newWindow, bool optionHeld,
                QObject* parent = nullptr);

    const Url& url() const { return content_.url; }
    const std::optional<QString>& sourceName() const { return content_.sourceName; }
    const QIcon& sourceIcon() const { return content_.sourceIcon; }
    const std::optional<QString>& sourceWindowTitle() const { return content_.sourceWindowTitle; }
    const QList<BrowserProfile>& profiles() const { return content_.profiles; }
    const QHash<QString, QString>& details() const { return content_.details; }
    const QHash<QString, QIcon>& browserIcons() const { return content_.browserIcons; }
    const std::optional<BrowserProfile>& suggested() const { return content_.suggested; }
    SuggestionReason suggestionReason() const { return content_.suggestionReason; }
    QString browserName(const QString& browserID) const { return content_.browserNames.value(browserID); }
    const std::optional<AppPinOffer>& appPinOffer() const { return content_.appPinOffer; }
    const std::optional<QString>& cameAs() const { return content_.cameAs; }
    const QString& redirector() const { return content_.redirector; }
    bool trackersRemoved() const { return content_.trackersRemoved; }
    const QString& activationToken() const { return content_.activationToken; }
    bool opensThroughRedirector() const {
        return content_.opensThroughRedirector && content_.cameAs;
    }
    const std::optional<QString>& promptModifier() const { return content_.promptModifier; }
    // The link the browser will be given: the one as it came where it opens through its
    // redirector, else `url`.
    QString linkToOpen() const;

    int selection() const { return selection_; }
    void setSelection(int value);
    bool newWindow() const { return newWindow_; }
    void setNewWindow(bool value);
    bool always() const { return always_; }
    void setAlways(bool value);
    bool alwaysFromApp() const { return alwaysFromApp_; }
    void setAlwaysFromApp(bool value);
    bool optionHeld() const { return optionHeld_; }
    void setOptionHeld(bool value);
    // How many links wait behind this one: the prompt says "1 of 3".
    int waiting() const { return waiting_; }
    void setWaiting(int value);
    // Whether the card shows the link as it came in place of the one that will open.
    bool showsOriginal() const { return showsOriginal_; }
    void setShowsOriginal(bool value);
    // The link went to the clipboard; the view says so for a moment.
    void noteCopied() { Q_EMIT copied(); }

    // Holding Option flips the new-window choice while it is down.
    bool effectiveNewWindow() const { return newWindow_ != optionHeld_; }
    bool offerMatchesSelection() const;
    // The source app's name and window title, one per line: the source icon's tooltip.
    QString sourceDescription() const;
    // The site key of the link, or its last path component when it has no host.
    QString siteLabel() const;
    // "1" to "9" for the first nine rows, a single space after them (no key cap is drawn).
    static QString keyLabel(int row);
    // The row where the suggestion sits; 0 without one.
    static int initialSelection(const QList<BrowserProfile>& profiles,
                                const std::optional<BrowserProfile>& suggested);

    // The answer for choosing row `row`; nothing for a row outside the list.
    std::optional<Choice> choice(int row, bool newWindow, bool privateWindow = false) const;

Q_SIGNALS:
    void selectionChanged();
    void newWindowChanged();
    void alwaysChanged();
    void alwaysFromAppChanged();
    void optionHeldChanged();
    void waitingChanged();
    void copied();
    void showsOriginalChanged();

private:
    Content content_;
    int selection_ = 0;
    bool newWindow_ = false;
    bool always_ = false;
    bool alwaysFromApp_ = false;
    bool optionHeld_ = false;
    bool showsOriginal_ = false;
    int waiting_ = 0;
};

} // namespace corvane
