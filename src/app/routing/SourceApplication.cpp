#include "app/routing/SourceApplication.h"

namespace corvane {

std::optional<RunningApplication> sourceApplication(const QList<qint64>& chain,
                                                    RunningApplications& runningApplications) {
    for (const qint64 pid : chain) {
        auto app = runningApplications.withPid(pid);
        if (app && app->applicationID)
            return app;
    }
    return std::nullopt;
}

} // namespace corvane
