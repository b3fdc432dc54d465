#include "app/routing/SourceApplication.h"

namespace corvane {

std::optional<qint64> sourceApplication(const QList<qint64>& chain,
                                        RunningApplications& runningApplications) {
    for (const qint64 pid : chain) {
        const auto app = runningApplications.withPid(pid);
        if (app && app->applicationID)
            return pid;
    }
    return std::nullopt;
}

} // namespace corvane
