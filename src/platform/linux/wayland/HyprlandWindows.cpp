#include "platform/linux/wayland/HyprlandWindows.h"

#include "platform/linux/wayland/HyprlandIpc.h"
#include "platform/linux/wayland/UnixSocketStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

namespace {

// An answer past this is no list of windows; a request that takes longer is given up.
constexpr qsizetype maxReply = 8 * 1024 * 1024;
constexpr int requestTimeoutMs = 2000;
// Requests are few (one per change); a burst of changes doesn't open sockets without end.
constexpr int maxRequestsInFlight = 4;

} // namespace

std::optional<QString> HyprlandWindows::socketFolder(const QProcessEnvironment& environment) {
    const QString signature = environment.value(u"HYPRLAND_INSTANCE_SIGNATURE"_s);
    if (signature.isEmpty() || signature.contains(u'/') || signature == u".." || signature == u".")
        return std::nullopt;
    if (const QString runtime = environment.value(u"XDG_RUNTIME_DIR"_s); !runtime.isEmpty()) {
        const QString folder = runtime + u"/hypr/"_s + signature;
        if (QFileInfo::exists(folder + u"/.socket2.sock"_s))
            return folder;
    }
    // Anyone may make folders in /tmp: one that is not ours (or not a folder itself) is
    // another user's, who would feed us windows of their choosing.
    const QString folder = u"/tmp/hypr/"_s + signature;
    struct stat status {};
    if (::lstat(QFile::encodeName(folder).constData(), &status) == 0 &&
        (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()))
        return std::nullopt;
    return folder;
}

HyprlandWindows::HyprlandWindows(QString socketFolder, qint64 ownPid, QObject* parent)
    : TrackedWindows(ownPid, parent), folder_(std::move(socketFolder)),
      events_(new UnixSocketStream(this)) {
    // Hyprland runs as the user; a socket of anyone else's is never believed.
    events_->requirePeer(::geteuid());
    connect(events_, &UnixSocketStream::connected, this, &HyprlandWindows::listen);
    connect(events_, &UnixSocketStream::arrived, this, &HyprlandWindows::readEvents);
    connect(events_, &UnixSocketStream::closed, this, &HyprlandWindows::wentAway);
    events_->keepConnectedTo(folder_ + u"/.socket2.sock"_s);
}

HyprlandWindows::~HyprlandWindows() = default;

void HyprlandWindows::listen() {
    becameReady();
    request("j/clients");
    request("j/activewindow");
}

void HyprlandWindows::readEvents() {
    for (const hyprland::Event& event : hyprland::takeEvents(events_->received())) {
        switch (event.kind) {
        case hyprland::Event::Kind::activeChanged:
            request("j/activewindow");
            break;
        case hyprland::Event::Kind::windowOpened:
            request("j/clients");
            break;
        case hyprland::Event::Kind::windowClosed:
            tracker().closed(event.window);
            break;
        }
    }
}

void HyprlandWindows::request(const QByteArray& command) {
    if (requestsInFlight_ >= maxRequestsInFlight)
        return;
    auto* stream = new UnixSocketStream(this);
    stream->requirePeer(::geteuid());
    if (!stream->connectTo(folder_ + u"/.socket.sock"_s)) {
        stream->deleteLater();
        return;
    }
    ++requestsInFlight_;
    auto* timeout = new QTimer(stream);
    timeout->setSingleShot(true);
    auto finish = [this, stream] {
        if (stream->property("finished").toBool())
            return;
        stream->setProperty("finished", true);
        --requestsInFlight_;
        stream->close();
        stream->deleteLater();
    };
    connect(timeout, &QTimer::timeout, this, finish);
    connect(stream, &UnixSocketStream::arrived, this, [stream, finish] {
        if (stream->received().size() > maxReply)
            finish();
    });
    // One request per connection: the answer is whole when Hyprland closes its end.
    connect(stream, &UnixSocketStream::closed, this, [this, stream, command, finish] {
        if (stream->property("finished").toBool())
            return;
        const QByteArray reply = stream->received();
        finish();
        answered(command, reply);
    });
    timeout->start(requestTimeoutMs);
    stream->write(command);
}

void HyprlandWindows::answered(const QByteArray& command, const QByteArray& reply) {
    if (command == "j/clients") {
        for (const WindowTracker::Report& window : hyprland::clients(reply))
            tracker().seen(window);
    } else if (const auto window = hyprland::activeWindow(reply)) {
        tracker().focused(*window);
    }
}

} // namespace corvane::linux_desktop
