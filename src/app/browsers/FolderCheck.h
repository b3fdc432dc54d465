#pragma once

#include "app/browsers/BrowserError.h"

#include <QString>

#include <optional>

namespace corvane {

// Accepts only the one folder the user is asked to choose, however its path is written
// ("." and ".." components, a trailing slash).
class FolderCheck {
public:
    FolderCheck(QString folder, QString browserName, QString homePath);

    const QString& folder() const { return folder_; }
    const QString& browserName() const { return browserName_; }

    // None when the chosen folder is the wanted one; otherwise wrongFolder with the wanted
    // folder's path, the home folder written as "~".
    std::optional<BrowserError> validate(const QString& chosenPath) const;

    // A path with "." and ".." resolved and no trailing slash (the root stays "/").
    static QString standardized(const QString& path);

private:
    QString folder_;
    QString browserName_;
    QString homePath_;
};

} // namespace corvane
