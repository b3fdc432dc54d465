#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// A snapshot of one running application, taken when it was looked up.
struct RunningApplication {
    qint64 pid = 0;
    std::optional<QString> bundleID;
    std::optional<QString> localizedName;
    QIcon icon;
    bool isFinishedLaunching = false;

    friend bool operator==(const RunningApplication& a, const RunningApplication& b) {
        return a.pid == b.pid && a.bundleID == b.bundleID && a.localizedName == b.localizedName &&
               a.isFinishedLaunching == b.isFinishedLaunching;
    }
};

class RunningApplications {
public:
    virtual ~RunningApplications() = default;

    // The running instances of an application, oldest first.
    virtual QList<RunningApplication> withBundleID(const QString& bundleID) = 0;
    virtual std::optional<RunningApplication> withPid(qint64 pid) = 0;
    // Brings the application's windows to the front; false when it is not running.
    virtual bool activate(qint64 pid) = 0;
};

} // namespace corvane
