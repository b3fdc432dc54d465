#include "app/browsers/FolderCheck.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace corvane {

FolderCheck::FolderCheck(QString folder, QString browserName, QString homePath)
    : folder_(std::move(folder)), browserName_(std::move(browserName)),
      homePath_(std::move(homePath)) {}

QString FolderCheck::standardized(const QString& path) {
    // cleanPath resolves "." and ".." textually and drops trailing slashes, as a standardized
    // file URL does; symbolic links are left alone on purpose.
    return QDir::cleanPath(path);
}

std::optional<BrowserError> FolderCheck::validate(const QString& chosenPath) const {
    const QString wanted = standardized(folder_);
    if (standardized(chosenPath) == wanted)
        return std::nullopt;
    QString shown = wanted;
    const QString home = standardized(homePath_);
    if (!home.isEmpty() && home != u"/"_s) {
        if (shown == home)
            shown = u"~"_s;
        else if (shown.startsWith(home + u'/'))
            shown = u"~"_s + shown.mid(home.size());
    }
    return BrowserError::wrongFolder(browserName_, shown);
}

} // namespace corvane
