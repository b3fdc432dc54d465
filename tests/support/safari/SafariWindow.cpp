#include "safari/SafariWindow.h"

#include "kit/DecimalInteger.h"

using namespace Qt::StringLiterals;

namespace corvane {

QList<SafariWindow> SafariWindow::parse(const QString& listing) {
    QList<SafariWindow> windows;
    for (const QStringView line : QStringView(listing).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0)
            continue;
        const std::optional<qint64> id = readDecimalInteger(line.left(tab));
        if (!id)
            continue;
        windows.append({*id, line.mid(tab + 1).toString()});
    }
    return windows;
}

bool SafariWindow::belongs(const QString& profileName) const {
    if (title == profileName)
        return true;
    return title.startsWith(profileName + u" — "_s);
}

} // namespace corvane
