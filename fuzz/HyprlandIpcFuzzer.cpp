// Hyprland's sockets, as a peer at $XDG_RUNTIME_DIR/hypr/<signature> writes them. The input's
// first field (up to its first NUL) is the event socket's stream: the events read are the same
// however the bytes arrive. The second and third are the answers to j/clients and
// j/activewindow (the whole input is tried as each too). What they say is applied to the
// windows as HyprlandWindows does, and a window known then has a pid of its own (never
// Corvane's) and a title within bounds; a window closed by its address is gone.
#include "FuzzSupport.h"

#include "platform/linux/wayland/HyprlandIpc.h"

using corvane::fuzz::check;
using corvane::linux_desktop::WindowTracker;
namespace hyprland = corvane::linux_desktop::hyprland;

namespace {

constexpr qint64 ownPid = 4242;

void checkKnown(const WindowTracker& tracker) {
    if (const auto window = tracker.activeWindow()) {
        check(window->pid > 0 && window->pid != ownPid);
        check(window->title.size() <= WindowTracker::maxTitleLength);
        check(!window->applicationID || !window->applicationID->isEmpty());
    }
}

void apply(const hyprland::Event& event, WindowTracker& tracker) {
    if (event.kind == hyprland::Event::Kind::windowClosed) {
        tracker.closed(event.window);
        checkKnown(tracker);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes = corvane::fuzz::bytesOf(data, size);
    const QList<QByteArrayView> fields = corvane::fuzz::fields(bytes);
    const QByteArray stream = fields[0].toByteArray();

    QByteArray whole = stream;
    const QList<hyprland::Event> events = hyprland::takeEvents(whole);
    // What is left is the last line, still arriving.
    check(!whole.contains('\n') && stream.endsWith(whole));

    // A line past the bound is dropped wherever the bytes happen to be cut.
    if (stream.size() <= hyprland::maxEventLine) {
        const qsizetype step = size > 0 ? 1 + data[0] % 17 : 1;
        QByteArray arriving;
        QList<hyprland::Event> piecewise;
        for (qsizetype at = 0; at < stream.size(); at += step) {
            arriving += stream.sliced(at, std::min(step, stream.size() - at));
            piecewise += hyprland::takeEvents(arriving);
        }
        check(piecewise == events && arriving == whole);
    }

    WindowTracker tracker(ownPid);
    const auto answered = [&tracker](const QByteArray& clients, const QByteArray& active) {
        const QList<WindowTracker::Report> windows = hyprland::clients(clients);
        for (const WindowTracker::Report& window : windows)
            tracker.seen(window);
        checkKnown(tracker);
        const auto focused = hyprland::activeWindow(active);
        if (focused)
            tracker.focused(*focused);
        checkKnown(tracker);
        return focused;
    };
    const auto focused = answered(fields.value(1).toByteArray(), fields.value(2).toByteArray());
    for (const hyprland::Event& event : events)
        apply(event, tracker);
    answered(bytes.toByteArray(), bytes.toByteArray());

    // The event Hyprland sends when the active window closes takes it away.
    // (An address with a comma, a line break or no UTF-8 form could not be in that event.)
    if (focused && !focused->key.contains(u',') && !focused->key.contains(u'\n') &&
        QString::fromUtf8(focused->key.toUtf8()) == focused->key) {
        WindowTracker one(ownPid);
        one.focused(*focused);
        QByteArray closing = "closewindow>>0x" + focused->key.toUtf8() + "\n";
        for (const hyprland::Event& event : hyprland::takeEvents(closing))
            apply(event, one);
        check(!one.activeWindow());
    }
    return 0;
}
