#include "sim/SimWindowServer.h"

#include "sim/SimSafari.h"

namespace corvane::sim {

std::optional<QList<OnScreenWindow>> SimWindowServer::onScreenWindows() {
    if (!available_)
        return std::nullopt;
    QList<OnScreenWindow> list;
    if (const auto pid = safari_.pid()) {
        for (const SimSafariWindow& window : safari_.windows()) {
            if (window.visible && !window.minimized)
                list.append(OnScreenWindow{*pid, window.id});
        }
    }
    list.append(extra_);
    return list;
}

} // namespace corvane::sim
