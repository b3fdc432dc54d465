#pragma once

#include "platform/StatusArea.h"

#include <QTimer>

#include <functional>

namespace corvane::linux_desktop {

// The tray as Qt uses it: a StatusNotifier host registered with the session bus's watcher (the
// panels of Plasma, Xfce, LXQt, waybar…), else an X11 tray that embeds icons. Followed, not
// asked once: Qt decides which kind it uses when a tray icon is made and never again, so the
// icon must be made only once there is a tray to take it.
class LinuxStatusArea final : public StatusArea {
    Q_OBJECT
public:
    // `xembedTray` tells whether an X11 tray runs now; empty where there can be none.
    explicit LinuxStatusArea(std::function<bool()> xembedTray, QObject* parent = nullptr);

private Q_SLOTS:
    void askWatcher();

private:
    void followWatcher();
    void update();

    std::function<bool()> xembedTray_;
    bool hostRegistered_ = false;
    // An X11 tray announces itself to the root window only; it is looked for now and then.
    QTimer xembedLook_;
};

} // namespace corvane::linux_desktop
