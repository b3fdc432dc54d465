#include "platform/linux/wayland/SwayWindows.h"

#include "platform/linux/wayland/SwayIpc.h"
#include "platform/linux/wayland/UnixSocketStream.h"

#include <utility>

namespace corvane::linux_desktop {

QByteArray SwayWindows::message(quint32 type, const QByteArray& payload) {
    return sway::message(type, payload);
}

SwayWindows::SwayWindows(QString socketPath, qint64 ownPid, QObject* parent)
    : TrackedWindows(ownPid, parent), socketPath_(std::move(socketPath)),
      stream_(new UnixSocketStream(this)) {
    connect(stream_, &UnixSocketStream::connected, this, &SwayWindows::askForWindows);
    connect(stream_, &UnixSocketStream::arrived, this, &SwayWindows::readMessages);
    connect(stream_, &UnixSocketStream::closed, this, &SwayWindows::wentAway);
    stream_->keepConnectedTo(socketPath_);
}

SwayWindows::~SwayWindows() = default;

void SwayWindows::askForWindows() {
    // Events first, then the tree: nothing that happens between the two is missed.
    stream_->write(message(sway::subscribe, R"(["window"])"));
    stream_->write(message(sway::getTree, {}));
}

void SwayWindows::readMessages() {
    const sway::Taken taken = sway::takeMessages(stream_->received());
    for (const sway::Message& message : taken.messages) {
        if (sway::apply(message, tracker()))
            becameReady();
    }
    if (taken.noIpc)
        stream_->drop();
}

} // namespace corvane::linux_desktop
