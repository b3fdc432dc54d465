#pragma once

#include "app/browsers/BrowserDescriptor.h"
#include "app/browsers/Error.h"
#include "kit/BrowserProfile.h"
#include "kit/Url.h"
#include "platform/Platform.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>

namespace corvane {

// How a link opens in its profile.
struct OpenOptions {
    bool newWindow = false;
    // A private window (Chromium's incognito), which keeps no history of the visit.
    bool privateWindow = false;

    friend bool operator==(const OpenOptions&, const OpenOptions&) = default;
};

// One supported browser. Every other part of the app reaches a browser only through this.
// Links are `Url` values, so text that is not an absolute URL (or starts with "-") can never
// reach a browser's command line.
class Browser {
public:
    Browser(Platform& platform, BrowserDescriptor descriptor)
        : platform_(platform), descriptor_(std::move(descriptor)) {}
    virtual ~Browser() = default;
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // The bundle id; also the browserID of every profile of this browser.
    const QString& id() const { return descriptor_.id; }
    const QString& name() const { return descriptor_.name; }
    const QString& shortName() const { return descriptor_.shortName; }
    // The switch that asks for a private window; empty when the browser has none.
    const QString& privateSwitch() const { return descriptor_.privateSwitch; }

    // Reads the profiles now; never an empty list (no profiles is an error).
    virtual std::expected<QList<BrowserProfile>, Error> profiles() = 0;
    // Why the last `profiles()` that listed profiles still left some out (a browser that keeps
    // them in more than one place); none when it read everything.
    virtual std::optional<Error> profilesProblem() const { return std::nullopt; }
    // Completes once the browser has been handed the link. `activationToken` is the desktop's
    // token that lets the browser's window come to the front; empty when there is none.
    virtual QCoro::Task<std::expected<void, Error>> open(Url url, BrowserProfile profile,
                                                         OpenOptions options,
                                                         QString activationToken) = 0;
    // Asks the user for access to the browser's data; true when granted. Waits without
    // blocking the event loop.
    virtual QCoro::Task<bool> requestAccess() = 0;
    // Whatever the browser needs before its profiles can be read (Safari must be running), when
    // none are known yet; true when it did something, so the profiles are worth reading again.
    virtual QCoro::Task<bool> prepareProfiles(bool profilesKnown);

    // Looks for the browser's installation on this machine again, so a browser installed or
    // removed since the last look counts from now on.
    void locate();
    // Looks again only when the installation last found is gone (its desktop entry removed),
    // which one look at its location tells: a link notices a browser uninstalled meanwhile
    // without looking every browser up again.
    void locateIfGone();
    // The installation found by the last look (the first use looks), its program and data
    // folder together; none when the browser is not installed. Reads nothing, so handling a
    // link costs no look-up.
    const std::optional<InstalledBrowser>& installation() const;
    // The application's location; none when the system does not know the browser.
    std::optional<QString> appURL() const;
    bool isInstalled() const { return installation().has_value(); }
    QIcon icon() const;
    // Hands the links to the browser's application with no profile chosen. Fails when the
    // browser is not installed or its program could not be started, so the caller can still
    // give the links to the user.
    QCoro::Task<std::expected<void, Error>> openWithoutProfile(QList<Url> urls,
                                                               QString activationToken = {}) const;
    // The folder where the installation found keeps its data, ending in a slash; empty when
    // the browser is not installed or keeps none we read.
    QString dataFolder() const;

protected:
    // Where the browser marks that a program started for `profile` has become its running
    // instance (`OpenConfiguration::instanceLock`); empty where it marks nothing we know.
    virtual QString instanceLock(const BrowserProfile& profile) const;
    // A file of the installation's data folder, or why the profiles can't be read: the
    // browser is not installed, keeps no such file, or the user may not read it.
    std::expected<QByteArray, Error> readDataFile(const QString& name) const;
    // Starts the browser's program with `arguments`, a process of its own that the browser
    // decides what to do with, brought to the front with the desktop's token. For a private
    // window the arguments hold the browser's private switch; the desktop may start it by a
    // private-window command of its own instead.
    QCoro::Task<std::expected<void, Error>> launch(QStringList arguments, QString activationToken,
                                                   bool privateWindow, QString instanceLock) const;

    Platform& platform_;

private:
    BrowserDescriptor descriptor_;
    mutable std::optional<std::optional<InstalledBrowser>> installation_; // none: not looked yet
};

} // namespace corvane
