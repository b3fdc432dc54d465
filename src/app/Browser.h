#pragma once

#include "BrowserProfile.h"
#include "Error.h"
#include "Platform.h"
#include "Url.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>

namespace corvane {

// One supported browser. Every other part of the app reaches a browser only through this.
// Links are `Url` values, so text that is not an absolute URL (or starts with "-") can never
// reach a browser's command line.
class Browser {
public:
    explicit Browser(Platform& platform) : platform_(platform) {}
    virtual ~Browser() = default;
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // The bundle id; also the browserID of every profile of this browser.
    virtual QString id() const = 0;
    virtual QString name() const = 0;
    virtual QString shortName() const = 0;

    // Reads the profiles now; never an empty list (no profiles is an error).
    virtual std::expected<QList<BrowserProfile>, Error> profiles() = 0;
    // Completes once the browser has been handed the link.
    virtual QCoro::Task<std::expected<void, Error>> open(Url url, BrowserProfile profile,
                                                         bool newWindow) = 0;
    // Asks the user, modally, for access to the browser's data; true when granted.
    virtual bool requestAccess() = 0;

    // The application's location; none when the system does not know the browser.
    std::optional<QString> appURL() const;
    bool isInstalled() const { return appURL().has_value(); }
    QIcon icon() const;
    // Hands the links to the browser's application with no profile chosen; does nothing when
    // the browser is not installed.
    void openWithoutProfile(const QList<Url>& urls) const;

protected:
    Platform& platform_;
};

} // namespace corvane
