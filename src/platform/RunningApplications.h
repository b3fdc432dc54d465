#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// A snapshot of one running application, taken when it was looked up.
struct RunningApplication {
    qint64 pid = 0;
    std::optional<QString> applicationID;  // a bundle id on the Mac, a desktop entry id on Linux
    std::optional<QString> localizedName;
    QIcon icon;
    bool isFinishedLaunching = false;

    friend bool operator==(const RunningApplication& a, const RunningApplication& b) {
        return a.pid == b.pid && a.applicationID == b.applicationID && a.localizedName == b.localizedName &&
               a.isFinishedLaunching == b.isFinishedLaunching;
    }
};

class RunningApplications {
public:
    virtual ~RunningApplications() = default;

    // The running instances of an application, oldest first.
    virtual QList<RunningApplication> withApplicationID(const QString& applicationID) = 0;
    virtual std::optional<RunningApplication> withPid(qint64 pid) = 0;
    // Brings the application's windows to the front; false when it is not running.
    virtual bool activate(qint64 pid) = 0;
};

} // namespace corvane
