#pragma once

#include "platform/DesktopConventions.h"

#include <QString>

namespace corvane {

// Why a browser's profiles could not be read (it is not installed, keeps none, or the user may
// not read them) or the folder chosen for it was not its own. Carries the browser's display name
// for the texts.
class BrowserError {
public:
    enum class Case { notInstalled, noProfiles, accessDenied, wrongFolder };

    static BrowserError notInstalled(QString name) { return {Case::notInstalled, std::move(name)}; }
    static BrowserError noProfiles(QString name) { return {Case::noProfiles, std::move(name)}; }
    // Worded as the desktop words it: only there can the user grant the access.
    static BrowserError accessDenied(QString name, const DesktopConventions& conventions) {
        return {Case::accessDenied, std::move(name), {}, conventions.accessDeniedFormat};
    }
    // `path` is the folder to choose, with the home folder written as "~".
    static BrowserError wrongFolder(QString name, QString path) {
        return {Case::wrongFolder, std::move(name), std::move(path)};
    }

    Case kind() const { return case_; }
    const QString& name() const { return name_; }
    const QString& path() const { return path_; }

    QString message() const;

    friend bool operator==(const BrowserError&, const BrowserError&) = default;

private:
    BrowserError(Case c, QString name, QString path = {}, QString format = {})
        : case_(c), name_(std::move(name)), path_(std::move(path)), format_(std::move(format)) {}

    Case case_;
    QString name_;
    QString path_;
    QString format_;
};

} // namespace corvane
