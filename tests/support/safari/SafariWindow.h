#pragma once

#include <QList>
#include <QString>

namespace corvane {

// One visible or minimised Safari window as the window-list script reports it.
struct SafariWindow {
    qint64 id = 0;
    QString title;

    // Reads the script's listing: one "id<TAB>title" line per window. Lines without a tab or
    // whose id is not a whole decimal integer are skipped; the title is everything after the
    // first tab, further tabs included.
    static QList<SafariWindow> parse(const QString& listing);

    // Whether this is a window of the named profile: Safari titles a profile's windows with the
    // profile name alone or followed by " — " and the page's title.
    bool belongs(const QString& profileName) const;

    friend bool operator==(const SafariWindow&, const SafariWindow&) = default;
};

} // namespace corvane
