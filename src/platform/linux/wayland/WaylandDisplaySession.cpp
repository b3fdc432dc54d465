#include "platform/linux/wayland/WaylandDisplaySession.h"

#include "platform/linux/Xdg.h"
#include "platform/linux/wayland/GnomeShellWindows.h"
#include "platform/linux/wayland/HyprlandWindows.h"
#include "platform/linux/wayland/KWinWindows.h"
#include "platform/linux/wayland/SwayWindows.h"
#include "platform/linux/x11/X11DisplaySession.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QLibrary>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

Compositor compositorOf(const QProcessEnvironment& environment) {
    if (!environment.value(u"SWAYSOCK"_s).isEmpty() || !environment.value(u"I3SOCK"_s).isEmpty())
        return Compositor::sway;
    if (!environment.value(u"HYPRLAND_INSTANCE_SIGNATURE"_s).isEmpty())
        return Compositor::hyprland;
    const QStringList desktops = environment.value(u"XDG_CURRENT_DESKTOP"_s).split(u':', Qt::SkipEmptyParts);
    for (const QString& desktop : desktops) {
        if (desktop.compare(u"KDE"_s, Qt::CaseInsensitive) == 0)
            return Compositor::kwin;
        if (desktop.compare(u"GNOME"_s, Qt::CaseInsensitive) == 0)
            return Compositor::gnomeShell;
    }
    return Compositor::none;
}

namespace {

// Corvane's own folder in the user's runtime folder (one only the user can enter), where
// files for the compositor go.
QString runtimeFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u"/corvane"_s;
}

} // namespace

std::unique_ptr<Windows> WaylandDisplaySession::compositorWindows(Compositor compositor,
                                                                  const QProcessEnvironment& environment) {
    const qint64 ownPid = QCoreApplication::applicationPid();
    switch (compositor) {
    case Compositor::sway: {
        QString socket = environment.value(u"SWAYSOCK"_s);
        if (socket.isEmpty())
            socket = environment.value(u"I3SOCK"_s);
        return std::make_unique<SwayWindows>(socket, ownPid);
    }
    case Compositor::hyprland:
        if (auto folder = HyprlandWindows::socketFolder(environment))
            return std::make_unique<HyprlandWindows>(*folder, ownPid);
        return nullptr;
    case Compositor::kwin:
        return std::make_unique<KWinWindows>(QDBusConnection::sessionBus(), runtimeFolder(), ownPid);
    case Compositor::gnomeShell:
        return std::make_unique<GnomeShellWindows>(QDBusConnection::sessionBus(),
                                                   xdg::dataHome() + u"/gnome-shell/extensions"_s, ownPid);
    case Compositor::none:
        return nullptr;
    }
    return nullptr;
}

std::unique_ptr<WaylandDisplaySession> WaylandDisplaySession::connect(const QProcessEnvironment& environment) {
    if (environment.value(u"WAYLAND_DISPLAY"_s).isEmpty() &&
        environment.value(u"XDG_SESSION_TYPE"_s) != u"wayland")
        return nullptr;
    const Compositor compositor = compositorOf(environment);
    auto windows = compositorWindows(compositor, environment);
    auto xwayland = X11DisplaySession::connect();
    return std::unique_ptr<WaylandDisplaySession>(
        new WaylandDisplaySession(compositor, std::move(windows), std::move(xwayland)));
}

namespace {

// Activation tokens are spoken on Qt's own connection to the compositor, so only where Qt
// speaks Wayland (not through XWayland, nor off screen); the plug-in beside the program that
// speaks them is loaded only then. Without it, windows come forward as they always do.
std::unique_ptr<WindowActivation> makeActivation() {
    if (!qGuiApp || !QGuiApplication::platformName().startsWith(u"wayland"_s))
        return std::make_unique<WindowActivation>();
    QLibrary module(QCoreApplication::applicationDirPath() + u"/"_s + QStringLiteral(CORVANE_WAYLAND_MODULE));
    using Make = WindowActivation* (*)();
    if (const auto make = reinterpret_cast<Make>(module.resolve("corvane_make_wayland_activation")))
        return std::unique_ptr<WindowActivation>(make());
    qWarning("Corvane can't pass activation tokens on: %s", qUtf8Printable(module.errorString()));
    return std::make_unique<WindowActivation>();
}

} // namespace

WaylandDisplaySession::WaylandDisplaySession(Compositor compositor, std::unique_ptr<Windows> windows,
                                             std::unique_ptr<X11DisplaySession> xwayland)
    : compositor_(compositor), compositorWindows_(std::move(windows)), xwayland_(std::move(xwayland)),
      windows_(compositorWindows_.get(), xwayland_ ? &xwayland_->windows() : nullptr),
      gnomeKeys_(compositor == Compositor::gnomeShell ? std::make_unique<GnomeShellKeys>(QDBusConnection::sessionBus())
                                                      : nullptr),
      activation_(makeActivation()) {}

WaylandDisplaySession::~WaylandDisplaySession() = default;

WindowActivation& WaylandDisplaySession::activation() { return *activation_; }

void WaylandDisplaySession::askHeldModifiers() const {
    if (gnomeKeys_)
        gnomeKeys_->ask();
}

std::optional<Qt::KeyboardModifiers> WaylandDisplaySession::heldModifiers() const {
    return gnomeKeys_ ? gnomeKeys_->answer() : std::nullopt;
}

// Wayland lets no client raise another's window: the browser comes forward by the activation
// token it is started with.
bool WaylandDisplaySession::activate(qint64 pid) { return xwayland_ && xwayland_->activate(pid); }

std::optional<bool> WaylandDisplaySession::layoutIsLatin() const {
    return xwayland_ ? xwayland_->layoutIsLatin() : std::nullopt;
}

std::optional<QString> WaylandDisplaySession::windowManagerName() const {
    return xwayland_ ? xwayland_->windowManagerName() : std::nullopt;
}

// Only XWayland's titles would leave every native window dark: that is no reading of titles.
bool WaylandDisplaySession::LayeredWindows::canReadTitles() const {
    return compositor_ && compositor_->canReadTitles();
}

bool WaylandDisplaySession::LayeredWindows::canReadTitlesAskingUser() {
    return compositor_ && compositor_->canReadTitlesAskingUser();
}

std::optional<FrontWindow> WaylandDisplaySession::LayeredWindows::frontWindow(qint64 pid) {
    if (compositor_)
        if (auto window = compositor_->frontWindow(pid))
            return window;
    return xwayland_ ? xwayland_->frontWindow(pid) : std::nullopt;
}

std::optional<FrontWindow> WaylandDisplaySession::LayeredWindows::activeWindow() {
    // XWayland's active window stays active there while a native window has the focus: only
    // where the compositor can't tell is it asked.
    if (canReadTitles())
        return compositor_->activeWindow();
    return xwayland_ ? xwayland_->activeWindow() : std::nullopt;
}

std::optional<FrontWindow> WaylandDisplaySession::LayeredWindows::windowWithHandle(const QString& handle) {
    // The portal names an XWayland window by its X id ("x11:…"); a native window's handle
    // ("wayland:…") is an export only the portal can resolve.
    return xwayland_ ? xwayland_->windowWithHandle(handle) : std::nullopt;
}

} // namespace corvane::linux_desktop
