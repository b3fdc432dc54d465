#include "sim/SimSafari.h"

#include "mac/SafariScripts.h"
#include "scripted/SimApps.h"
#include "scripted/SimClock.h"

using namespace Qt::StringLiterals;

namespace corvane::sim {

namespace {

using safari::windowListScript;
const QString scriptHead = u"tell application id \"com.apple.Safari\"\n    set w to window id "_s;
const QString newTabMiddle =
    u"\n    tell w to set current tab to (make new tab at end of tabs with properties {URL:"_s;
const QString newTabTail = u"})\n    set index of w to 1\n    activate\nend tell"_s;
const QString setAddressMiddle = u"\n    set URL of current tab of w to "_s;
const QString setAddressTail = u"\n    set index of w to 1\n    activate\nend tell"_s;

AppleScriptError scriptError(qint64 number, const QString& message) {
    return {false, number, message,
            u"{\n    NSAppleScriptErrorMessage = \"%1\";\n    NSAppleScriptErrorNumber = %2;\n}"_s
                .arg(message)
                .arg(number)};
}

AppleScriptError syntaxError() {
    return scriptError(-2741, u"Expected end of line, etc. but found unknown token."_s);
}

// Reads an AppleScript string literal at `at`; moves `at` past it.
std::optional<QString> readLiteral(const QString& source, qsizetype& at) {
    if (at >= source.size() || source[at] != u'"')
        return std::nullopt;
    QString text;
    for (qsizetype i = at + 1; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == u'"') {
            at = i + 1;
            return text;
        }
        if (c != u'\\') {
            text += c;
            continue;
        }
        if (++i >= source.size())
            return std::nullopt;
        switch (source[i].unicode()) {
        case u'\\': text += u'\\'; break;
        case u'"': text += u'"'; break;
        case u'n': text += u'\n'; break;
        case u'r': text += u'\r'; break;
        case u't': text += u'\t'; break;
        default: return std::nullopt;  // the real compiler refuses unknown escapes too
        }
    }
    return std::nullopt;
}

std::optional<qint64> readInteger(const QString& source, qsizetype& at) {
    qsizetype end = at;
    if (end < source.size() && source[end] == u'-')
        ++end;
    const qsizetype digitsStart = end;
    while (end < source.size() && source[end] >= u'0' && source[end] <= u'9')
        ++end;
    if (end == digitsStart)
        return std::nullopt;
    bool ok = false;
    const qint64 value = source.mid(at, end - at).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    at = end;
    return value;
}

struct Wording {
    QString file, newWindow, profileWindow, privateWindow, newTab, openFile, closeWindow, share;
    QStringList bar;
};

Wording wording(SafariLanguage language) {
    switch (language) {
    case SafariLanguage::german:
        return {u"Ablage"_s, u"Neues Fenster"_s, u"Neues Fenster „%@“"_s,
                u"Neues privates Fenster"_s, u"Neuer Tab"_s, u"Datei öffnen …"_s,
                u"Fenster schließen"_s, u"Teilen"_s,
                {u"Apple"_s, u"Safari"_s, u"Ablage"_s, u"Bearbeiten"_s, u"Darstellung"_s,
                 u"Verlauf"_s, u"Lesezeichen"_s, u"Fenster"_s, u"Hilfe"_s}};
    case SafariLanguage::french:
        return {u"Fichier"_s, u"Nouvelle fenêtre"_s, u"Nouvelle fenêtre « %1$@ »"_s,
                u"Nouvelle fenêtre privée"_s, u"Nouvel onglet"_s, u"Ouvrir un fichier…"_s,
                u"Fermer la fenêtre"_s, u"Partager"_s,
                {u"Apple"_s, u"Safari"_s, u"Fichier"_s, u"Édition"_s, u"Présentation"_s,
                 u"Historique"_s, u"Signets"_s, u"Fenêtre"_s, u"Aide"_s}};
    case SafariLanguage::english:
        break;
    }
    return {u"File"_s, u"New Window"_s, u"New %@ Window"_s, u"New Private Window"_s,
            u"New Tab"_s, u"Open File…"_s, u"Close Window"_s, u"Share"_s,
            {u"Apple"_s, u"Safari"_s, u"File"_s, u"Edit"_s, u"View"_s, u"History"_s,
             u"Bookmarks"_s, u"Window"_s, u"Help"_s}};
}

QString profileItemTitle(const Wording& w, const QString& profile) {
    QString format = w.profileWindow;
    format.replace(u"%1$@"_s, profile);
    format.replace(u"%@"_s, profile);
    return format;
}

} // namespace

QString SimSafariWindow::title() const {
    if (!profile)
        return pageTitle;
    if (pageTitle.isEmpty())
        return *profile;
    return *profile + u" — "_s + pageTitle;
}

SimSafari::SimSafari(SimApps& apps, SimAccessibility& accessibility, SimClock& clock)
    : apps_(apps), ax_(accessibility), clock_(clock) {
    apps_.onStart([this](const QString& id, qint64 pid) {
        if (id == applicationID && !pid_)
            started(pid);
    });
    apps_.onQuit([this](const QString& id, qint64 pid) {
        if (id == applicationID && pid_ == pid)
            quit();
    });
}

QMap<QString, QString> SimSafari::strings(SafariLanguage language) {
    const Wording w = wording(language);
    return {{u"File"_s, w.file},
            {u"New Window"_s, w.newWindow},
            {u"New %@ Window"_s, w.profileWindow},
            {u"New Private Window"_s, w.privateWindow},
            {u"New Tab"_s, w.newTab}};
}

void SimSafari::started(qint64 pid) {
    pid_ = pid;
    windows_.clear();
    ax_.setApplicationProvider(pid, [this] { return buildApplication(); });
}

void SimSafari::quit() {
    if (pid_)
        ax_.removeApplication(*pid_);
    pid_.reset();
    windows_.clear();
}

qint64 SimSafari::addWindow(std::optional<QString> profile, QString pageTitle, bool minimized) {
    if (!pid_)
        qFatal("SimSafari::addWindow: Safari is not running");
    SimSafariWindow window;
    window.id = nextWindowID_++;
    window.profile = std::move(profile);
    window.pageTitle = std::move(pageTitle);
    window.tabs = {QString()};
    window.minimized = minimized;
    window.appearsAt = clock_.now();
    windows_.prepend(window);
    return window.id;
}

SimSafariWindow* SimSafari::window(qint64 id) {
    for (SimSafariWindow& window : windows_) {
        if (window.id == id && window.appearsAt <= clock_.now())
            return &window;
    }
    return nullptr;
}

QList<SimSafariWindow> SimSafari::windows() const {
    QList<SimSafariWindow> list;
    for (const SimSafariWindow& window : windows_) {
        if (window.appearsAt <= clock_.now())
            list.append(window);
    }
    return list;
}

void SimSafari::bringToFront(qint64 id) {
    for (qsizetype i = 0; i < windows_.size(); ++i) {
        if (windows_[i].id == id) {
            windows_.move(i, 0);
            return;
        }
    }
}

QString SimSafari::fileTitle() const { return wording(language_).file; }

QStringList SimSafari::barTitles() const {
    return barTitles_ ? *barTitles_ : wording(language_).bar;
}

AXElement SimSafari::menuItem(const QString& title) {
    const AXElement item = ax_.addElement();
    ax_.setAttribute(item, u"AXRole"_s, u"AXMenuItem"_s);
    ax_.setAttribute(item, u"AXTitle"_s, title);
    ax_.setAttribute(item, u"AXChildren"_s, QList<AXElement>());
    ax_.setAction(item, u"AXPress"_s, [this, title] { press(title); });
    return item;
}

AXElement SimSafari::buildApplication() {
    const AXElement app = ax_.addElement();
    ax_.setAttribute(app, u"AXRole"_s, u"AXApplication"_s);
    ax_.setAttribute(app, u"AXTitle"_s, u"Safari"_s);
    const auto running = pid_ ? apps_.withPid(*pid_) : std::nullopt;
    if (!running || !running->isFinishedLaunching) {
        // A launching application does not answer yet.
        ax_.setAttributeError(app, u"AXMenuBar"_s, AXError::cannotComplete);
        ax_.setAttributeError(app, u"AXFocusedWindow"_s, AXError::cannotComplete);
        return app;
    }

    // Windows, for readers of the front window's title.
    QList<AXElement> windowElements;
    for (const SimSafariWindow& window : windows()) {
        if (!window.visible || window.minimized)
            continue;
        const AXElement element = ax_.addElement();
        ax_.setAttribute(element, u"AXRole"_s, u"AXWindow"_s);
        ax_.setAttribute(element, u"AXTitle"_s, window.title());
        windowElements.append(element);
    }
    ax_.setAttribute(app, u"AXWindows"_s, windowElements);
    if (windowElements.isEmpty()) {
        ax_.setAttributeError(app, u"AXFocusedWindow"_s, AXError::noValue);
        ax_.setAttributeError(app, u"AXMainWindow"_s, AXError::noValue);
    } else {
        ax_.setAttribute(app, u"AXFocusedWindow"_s, windowElements.first());
        ax_.setAttribute(app, u"AXMainWindow"_s, windowElements.first());
    }

    const Wording w = wording(language_);
    QList<AXElement> fileItems;
    auto submenu = [this](const QString& title, const QList<AXElement>& items) {
        const AXElement menu = ax_.addElement();
        ax_.setAttribute(menu, u"AXRole"_s, u"AXMenu"_s);
        ax_.setAttribute(menu, u"AXTitle"_s, title);
        ax_.setAttribute(menu, u"AXChildren"_s, items);
        return menu;
    };
    QList<AXElement> profileItems;
    for (const QString& profile : profiles_)
        profileItems.append(menuItem(profileItemTitle(w, profile)));
    if (profiles_.isEmpty()) {
        fileItems.append(menuItem(w.newWindow));
    } else if (inSubmenu_) {
        const AXElement newWindow = menuItem(w.newWindow);
        ax_.setAttribute(newWindow, u"AXChildren"_s,
                         QList<AXElement>{submenu(w.newWindow, profileItems)});
        fileItems.append(newWindow);
    } else {
        fileItems.append(profileItems);
    }
    fileItems.append(menuItem(w.privateWindow));
    fileItems.append(menuItem(w.newTab));
    fileItems.append(menuItem(w.openFile));
    // A separator: an item with an empty title.
    fileItems.append(menuItem(QString()));
    fileItems.append(menuItem(w.closeWindow));
    // A submenu with a submenu of its own: only the first level is part of the File menu.
    const AXElement more = menuItem(u"More"_s);
    ax_.setAttribute(more, u"AXChildren"_s,
                     QList<AXElement>{submenu(u"More"_s, {menuItem(profileItemTitle(w, u"Nested"_s))})});
    const AXElement share = menuItem(w.share);
    ax_.setAttribute(share, u"AXChildren"_s,
                     QList<AXElement>{submenu(w.share, {menuItem(u"Mail"_s), more})});
    fileItems.append(share);

    QList<AXElement> barItems;
    for (const QString& title : barTitles()) {
        const AXElement item = ax_.addElement();
        ax_.setAttribute(item, u"AXRole"_s, u"AXMenuBarItem"_s);
        ax_.setAttribute(item, u"AXTitle"_s, title);
        const bool isFile = title == w.file && !fileMenuEmpty_;
        ax_.setAttribute(item, u"AXChildren"_s,
                         QList<AXElement>{submenu(title, isFile ? fileItems : QList<AXElement>{})});
        barItems.append(item);
    }
    const AXElement bar = ax_.addElement();
    ax_.setAttribute(bar, u"AXRole"_s, u"AXMenuBar"_s);
    ax_.setAttribute(bar, u"AXChildren"_s, barItems);
    ax_.setAttribute(app, u"AXMenuBar"_s, bar);
    return app;
}

void SimSafari::press(const QString& title) {
    presses_.append(title);
    const Wording w = wording(language_);
    std::optional<QString> profile;
    bool isPrivate = false;
    if (title == w.privateWindow) {
        isPrivate = true;
    } else if (title != w.newWindow) {
        for (const QString& name : profiles_) {
            if (title == profileItemTitle(w, name))
                profile = name;
        }
        if (!profile)
            return;  // not a window item
    }
    if (!newWindowDelay_ || !pid_)
        return;
    SimSafariWindow window;
    window.id = nextWindowID_++;
    window.profile = profile;
    window.isPrivate = isPrivate;
    window.pageTitle = isPrivate ? u"Private Browsing"_s : u"Start Page"_s;
    window.tabs = {QString()};
    window.appearsAt = clock_.now() + *newWindowDelay_;
    windows_.prepend(window);
}

std::expected<std::optional<QString>, AppleScriptError> SimSafari::runScript(const QString& source) {
    if (source.isEmpty())
        return std::unexpected(AppleScriptError{true, std::nullopt, std::nullopt, QString()});

    enum class Kind { list, newTab, setAddress } kind = Kind::list;
    qint64 windowID = 0;
    QString link;
    if (source != windowListScript) {
        if (!source.startsWith(scriptHead))
            return std::unexpected(syntaxError());
        qsizetype at = scriptHead.size();
        const auto id = readInteger(source, at);
        if (!id)
            return std::unexpected(syntaxError());
        windowID = *id;
        QString tail;
        if (source.mid(at).startsWith(newTabMiddle)) {
            kind = Kind::newTab;
            at += newTabMiddle.size();
            tail = newTabTail;
        } else if (source.mid(at).startsWith(setAddressMiddle)) {
            kind = Kind::setAddress;
            at += setAddressMiddle.size();
            tail = setAddressTail;
        } else {
            return std::unexpected(syntaxError());
        }
        const auto literal = readLiteral(source, at);
        if (!literal || source.mid(at) != tail)
            return std::unexpected(syntaxError());
        link = *literal;
    }

    if (automationDenied_)
        return std::unexpected(
            scriptError(-1743, u"Not authorized to send Apple events to Safari."_s));
    if (scriptError_)
        return std::unexpected(*scriptError_);
    if (!pid_)
        return std::unexpected(
            scriptError(-600, u"Safari got an error: Application isn’t running."_s));

    if (kind == Kind::list) {
        QStringList lines;
        for (const SimSafariWindow& window : windows()) {
            if (window.visible || window.minimized)
                lines.append(QString::number(window.id) + u'\t' + window.title());
        }
        return lines.join(u'\n');
    }

    SimSafariWindow* target = window(windowID);
    if (!target)
        return std::unexpected(scriptError(
            -1728, u"Safari got an error: Can’t get window id %1."_s.arg(windowID)));
    if (kind == Kind::newTab) {
        target->tabs.append(link);
        target->currentTab = target->tabs.size() - 1;
    } else {
        target->tabs[target->currentTab] = link;
    }
    target->pageTitle = link;
    bringToFront(windowID);
    ++scriptActivations_;
    apps_.activate(*pid_);
    return std::optional<QString>();
}

} // namespace corvane::sim
