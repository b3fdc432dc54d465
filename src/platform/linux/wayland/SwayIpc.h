#pragma once

#include "platform/linux/wayland/WindowTracker.h"

#include <QByteArray>
#include <QList>

// Sway's IPC (and i3's) as bytes, without the socket: the framing of its messages and what the
// tree and the window events say of the windows. SwayWindows reads its socket through these.
namespace corvane::linux_desktop::sway {

inline constexpr quint32 subscribe = 2;
inline constexpr quint32 getTree = 4;
inline constexpr quint32 windowEvent = 0x80000003;
// A tree of thousands of windows is a few megabytes; past this the peer is not a compositor.
inline constexpr quint32 maxPayload = 32u * 1024 * 1024;

struct Message {
    quint32 type = 0;
    QByteArray payload;

    friend bool operator==(const Message&, const Message&) = default;
};

// The magic, the payload's length and its type in the machine's byte order, then the payload.
QByteArray message(quint32 type, const QByteArray& payload);

struct Taken {
    QList<Message> messages;
    // The bytes are no IPC (another magic, a length past maxPayload): the peer is no compositor.
    bool noIpc = false;
};
// Takes the whole messages off the front of `bytes`, leaving a message still arriving there.
Taken takeMessages(QByteArray& bytes);

// What a message tells `tracker`: the tree replaces what it knew, a window event changes one
// window; any other message tells nothing. True for a tree.
bool apply(const Message& message, WindowTracker& tracker);

} // namespace corvane::linux_desktop::sway
