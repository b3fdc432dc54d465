#pragma once

#include "platform/linux/wayland/TrackedWindows.h"

#include <QString>

namespace corvane::linux_desktop {

class UnixSocketStream;

// Sway's windows (and i3's) through its IPC socket: the tree once, then every focus, title
// and close event as it happens, so that a link's source is known without asking. Ready once
// the tree was read.
class SwayWindows final : public TrackedWindows {
    Q_OBJECT
public:
    SwayWindows(QString socketPath, qint64 ownPid, QObject* parent = nullptr);
    ~SwayWindows() override;

    // The IPC message: the magic, the payload's length and its type in the machine's byte
    // order, then the payload.
    static QByteArray message(quint32 type, const QByteArray& payload);

private:
    void askForWindows();
    void readMessages();

    QString socketPath_;
    UnixSocketStream* stream_;
};

} // namespace corvane::linux_desktop
