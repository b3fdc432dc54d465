#pragma once

#include "sim/SimulatedMac.h"

namespace corvane {

// Starts an application on the simulated Mac whose front window is titled `title`, as the
// source of a link; gives its process identifier.
inline qint64 startSourceApp(sim::SimulatedMac& mac, const QString& applicationID, const QString& name,
                             const QString& title) {
    using namespace Qt::StringLiterals;
    mac.apps.install({applicationID, u"/Applications/"_s + name + u".app"_s, name, QString(),
                      std::chrono::milliseconds(0), std::nullopt});
    const qint64 pid = mac.apps.start(applicationID);
    const AXElement app = mac.accessibility.addElement();
    const AXElement window = mac.accessibility.addElement();
    mac.accessibility.setAttribute(app, u"AXFocusedWindow"_s, window);
    mac.accessibility.setAttribute(window, u"AXTitle"_s, title);
    mac.accessibility.setApplicationElement(pid, app);
    return pid;
}

} // namespace corvane
