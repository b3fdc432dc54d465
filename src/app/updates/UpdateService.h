#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class Clock;
class KeyValueStorage;
class Logger;
class UpdaterDelegate;
class UpdateService;

// What the application hands a build's update feed to make its service from.
struct FeedServiceInputs {
    KeyValueStorage& settings;
    Clock& clock;
    Logger& log;
    QString currentVersion;
    QString publicKeyBase64;
};
// Makes the service of a build with an update feed. Only such a build links it (and with it the
// network stack, libsodium and libarchive), so a build without a feed never loads them.
using FeedServiceMaker = std::function<std::unique_ptr<UpdateService>(const FeedServiceInputs&)>;

// The software-update service: it reads the release feed on its own schedule, downloads,
// installs when the application quits and has its own update window. The app sees only these
// properties and the user-initiated check; the service asks and tells the app everything else
// through the delegate it was started with.
class UpdateService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the service now, with `delegate` answering its questions and taking its news. The
    // service keeps the delegate for as long as it runs.
    virtual void start(std::shared_ptr<UpdaterDelegate> delegate) = 0;

    // Whether a user-initiated check can start now (not while one is running).
    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    // Whether downloading by itself is allowed at all.
    virtual bool allowsAutomaticDownloads() const = 0;

    // The check the user asked for: the service shows what it finds in its own window.
    virtual void checkForUpdates() = 0;

    // Whether this copy reads an update feed at all; without one nothing can be checked.
    virtual bool hasFeed() const { return true; }
    // What the user should know of what this copy can't do about updates, in a sentence or
    // two (no feed; another updater installs them); none when everything works.
    virtual std::optional<QString> limitation() const { return std::nullopt; }

Q_SIGNALS:
    // Any of the properties above may have changed.
    void propertiesChanged();
};

} // namespace corvane
