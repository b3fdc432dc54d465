#pragma once

#include "platform/Windows.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvane::linux_desktop {

// What a compositor has told of its windows, kept between its reports so that a link never
// waits on a round trip: the window that had the focus last (Corvane's own windows aside: the
// prompt taking the focus doesn't make it the source of the next link) and, most recently
// focused first, every other window it named. A title too long to be one, a pid of zero or
// less, or an oversized app id counts as missing.
class WindowTracker {
public:
    struct Report {
        QString key; // the compositor's own id for the window
        qint64 pid = 0;
        std::optional<QString> applicationID;
        QString title;
    };

    explicit WindowTracker(qint64 ownPid);

    // A window took the keyboard focus.
    void focused(const Report& window);
    // A window is there, without the focus (from a listing of all windows).
    void seen(const Report& window);
    void retitled(const QString& key, const QString& title);
    void closed(const QString& key);
    // Nothing is known any more (the compositor went away).
    void clear();

    // The focused window when it belongs to `pid`, else that process's most recently focused
    // window with a title.
    std::optional<FrontWindow> frontWindow(qint64 pid) const;
    // The window that had the focus last, Corvane's own aside; none once it closed, unless
    // Corvane's window has the focus then: the one focused before it takes its place.
    std::optional<FrontWindow> activeWindow() const;

    static constexpr qsizetype maxTitleLength = 2048;

private:
    struct Entry {
        QString key;
        FrontWindow window;
        bool wasFocused = false; // not only seen in a listing
    };
    static std::optional<Entry> entryFor(const Report& window);
    qsizetype indexOf(const QString& key) const;

    qint64 ownPid_;
    QList<Entry> windows_; // most recently focused first
    std::optional<QString> focusedKey_;
    bool ownFocused_ = false; // one of Corvane's windows has the focus now
};

} // namespace corvane::linux_desktop
