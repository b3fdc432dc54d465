// Sway's IPC socket (and i3's), as the bytes a peer sends: whoever listens at $SWAYSOCK. The
// messages taken off the stream are the same however the bytes arrive, and the bytes they
// were taken from are exactly those messages; each is applied to the windows as SwayWindows
// does. The input read as one payload feeds the tree and the window event as well, so the JSON
// is reached without a header to match. Whatever was said, a window known has a pid of its own
// (never Corvane's) and a title within bounds.
#include "FuzzSupport.h"

#include "platform/linux/wayland/SwayIpc.h"

using corvane::fuzz::check;
using corvane::linux_desktop::WindowTracker;
namespace sway = corvane::linux_desktop::sway;

namespace {

constexpr qint64 ownPid = 4242;

void checkKnown(const WindowTracker& tracker) {
    for (const auto& window : {tracker.activeWindow(), tracker.frontWindow(ownPid)}) {
        if (!window)
            continue;
        check(window->pid > 0 && window->pid != ownPid);
        check(window->title.size() <= WindowTracker::maxTitleLength);
        check(!window->applicationID || !window->applicationID->isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = corvane::fuzz::bytesOf(data, size).toByteArray();

    QByteArray whole = input;
    const sway::Taken all = sway::takeMessages(whole);
    QByteArray framed;
    for (const sway::Message& message : all.messages)
        framed += sway::message(message.type, message.payload);
    check(input.startsWith(framed));
    check(all.noIpc || whole == input.sliced(framed.size()));

    // The same bytes a few at a time, as the socket may hand them over.
    const qsizetype step = size > 0 ? 1 + data[0] % 23 : 1;
    QByteArray arriving;
    QList<sway::Message> piecewise;
    bool noIpc = false;
    for (qsizetype at = 0; at < input.size() && !noIpc; at += step) {
        arriving += input.sliced(at, std::min(step, input.size() - at));
        const sway::Taken taken = sway::takeMessages(arriving);
        piecewise += taken.messages;
        noIpc = taken.noIpc;
    }
    check(piecewise == all.messages && noIpc == all.noIpc);

    WindowTracker tracker(ownPid);
    for (const sway::Message& message : all.messages) {
        sway::apply(message, tracker);
        checkKnown(tracker);
    }
    check(sway::apply({sway::windowEvent, input}, tracker) == false);
    checkKnown(tracker);
    check(sway::apply({sway::getTree, input}, tracker));
    checkKnown(tracker);
    return 0;
}
