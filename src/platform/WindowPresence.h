#pragma once

class QWidget;

namespace corvane {

// Told of each of Corvane's windows that needs finding (Settings, Welcome) as it is put on
// screen, where the desktop has a presence to switch for such windows (the Mac's Dock). A Linux
// desktop shows every window in its task bar by itself, and has none.
class WindowPresence {
public:
    virtual ~WindowPresence() = default;
    virtual void windowShown(QWidget* window) = 0;
};

} // namespace corvane
