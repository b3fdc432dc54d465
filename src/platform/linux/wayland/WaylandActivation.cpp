#include "platform/linux/wayland/WaylandActivation.h"

#include "qwayland-xdg-activation-v1.h"

#include <QGuiApplication>
#include <QTimer>
#include <QtWaylandClient/QWaylandClientExtensionTemplate>
#include <qpa/qplatformnativeinterface.h>

namespace corvane::linux_desktop {

class XdgActivation final : public QWaylandClientExtensionTemplate<XdgActivation>,
                            public QtWayland::xdg_activation_v1 {
public:
    XdgActivation() : QWaylandClientExtensionTemplate<XdgActivation>(1) { initialize(); }
    ~XdgActivation() override {
        if (isActive())
            destroy();
    }
};

namespace {

class ActivationToken final : public QObject, public QtWayland::xdg_activation_token_v1 {
    Q_OBJECT
public:
    ~ActivationToken() override {
        if (isInitialized())
            destroy();
    }

Q_SIGNALS:
    void done(const QString& token);

protected:
    void xdg_activation_token_v1_done(const QString& token) override { Q_EMIT done(token); }
};

} // namespace

WaylandActivation::WaylandActivation() : extension_(std::make_unique<XdgActivation>()) {}

WaylandActivation::~WaylandActivation() = default;

void WaylandActivation::activate(QWindow& window, const QString& token) {
    // Qt's Wayland shell hands XDG_ACTIVATION_TOKEN to the compositor when a window asks to be
    // activated; it is set only for this window, and never left for a program started later.
    const bool withToken = !token.isEmpty();
    if (withToken)
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    window.requestActivate();
    if (withToken)
        qunsetenv("XDG_ACTIVATION_TOKEN");
}

void WaylandActivation::requestToken(QWindow& window, std::function<void(QString)> done) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* surface = native ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", &window)) : nullptr;
    if (!extension_->isActive() || !surface) {
        WindowActivation::requestToken(window, std::move(done));
        return;
    }
    auto* token = new ActivationToken;
    token->init(extension_->get_activation_token());
    token->set_surface(surface);
    // The serial of the user's last input is what lets the compositor trust the request.
    auto* seat = static_cast<wl_seat*>(native->nativeResourceForIntegration("wl_seat"));
    const auto serial = quint32(reinterpret_cast<quintptr>(native->nativeResourceForIntegration("serial")));
    if (seat)
        token->set_serial(serial, seat);
    token->commit();

    auto answer = std::make_shared<std::function<void(QString)>>(std::move(done));
    const auto finish = [token, answer](const QString& text) {
        if (!*answer)
            return;
        const auto call = std::exchange(*answer, nullptr);
        token->deleteLater();
        call(text);
    };
    QObject::connect(token, &ActivationToken::done, token, finish);
    QTimer::singleShot(tokenTimeoutMs, token, [finish] { finish(QString()); });
}

} // namespace corvane::linux_desktop

extern "C" Q_DECL_EXPORT corvane::WindowActivation* corvane_make_wayland_activation() {
    return new corvane::linux_desktop::WaylandActivation;
}

#include "WaylandActivation.moc"
