#include "platform/linux/wayland/SwayWindows.h"

#include "platform/linux/wayland/UnixSocketStream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

namespace {

constexpr char magic[] = "i3-ipc";
constexpr qsizetype magicLength = 6;
constexpr qsizetype headerLength = magicLength + 8;
// A tree of thousands of windows is a few megabytes; past this the peer is not a compositor.
constexpr quint32 maxPayload = 32u * 1024 * 1024;

constexpr quint32 subscribe = 2;
constexpr quint32 getTree = 4;
constexpr quint32 windowEvent = 0x80000003;

std::optional<WindowTracker::Report> reportOf(const QJsonObject& container) {
    const QJsonValue pid = container.value(u"pid"_s);
    if (!pid.isDouble())
        return std::nullopt;
    WindowTracker::Report report;
    report.key = QString::number(container.value(u"id"_s).toInteger());
    report.pid = pid.toInteger();
    report.title = container.value(u"name"_s).toString();
    // A native window's app id, else what an X window (XWayland, or i3) calls its class.
    if (const QString appID = container.value(u"app_id"_s).toString(); !appID.isEmpty())
        report.applicationID = appID;
    else if (const QString windowClass =
                 container.value(u"window_properties"_s).toObject().value(u"class"_s).toString();
             !windowClass.isEmpty())
        report.applicationID = windowClass;
    return report;
}

} // namespace

QByteArray SwayWindows::message(quint32 type, const QByteArray& payload) {
    QByteArray bytes(magic, magicLength);
    const quint32 length = quint32(payload.size());
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    return bytes + payload;
}

SwayWindows::SwayWindows(QString socketPath, qint64 ownPid, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), tracker_(ownPid),
      stream_(new UnixSocketStream(this)) {
    connect(stream_, &UnixSocketStream::connected, this, &SwayWindows::askForWindows);
    connect(stream_, &UnixSocketStream::arrived, this, &SwayWindows::readMessages);
    connect(stream_, &UnixSocketStream::closed, this, &SwayWindows::disconnected);
    stream_->keepConnectedTo(socketPath_);
}

SwayWindows::~SwayWindows() = default;

void SwayWindows::askForWindows() {
    // Events first, then the tree: nothing that happens between the two is missed.
    stream_->write(message(subscribe, R"(["window"])"));
    stream_->write(message(getTree, {}));
}

void SwayWindows::readMessages() {
    QByteArray& bytes = stream_->received();
    while (bytes.size() >= headerLength) {
        if (std::memcmp(bytes.constData(), magic, magicLength) != 0) {
            stream_->drop();
            return;
        }
        quint32 length = 0;
        quint32 type = 0;
        std::memcpy(&length, bytes.constData() + magicLength, sizeof length);
        std::memcpy(&type, bytes.constData() + magicLength + 4, sizeof type);
        if (length > maxPayload) {
            stream_->drop();
            return;
        }
        if (bytes.size() < headerLength + qsizetype(length))
            return;
        const QByteArray payload = bytes.mid(headerLength, length);
        bytes.remove(0, headerLength + length);
        handle(type, payload);
    }
}

void SwayWindows::handle(quint32 type, const QByteArray& payload) {
    const QJsonObject object = QJsonDocument::fromJson(payload).object();
    if (type == getTree) {
        tracker_.clear();
        readTree(object);
        const bool wasConnected = std::exchange(connected_, true);
        if (!wasConnected)
            Q_EMIT ready();
        return;
    }
    if (type != windowEvent)
        return;
    const QString change = object.value(u"change"_s).toString();
    const QJsonObject container = object.value(u"container"_s).toObject();
    const auto report = reportOf(container);
    if (!report)
        return;
    if (change == u"focus")
        tracker_.focused(*report);
    else if (change == u"title")
        tracker_.retitled(report->key, report->title);
    else if (change == u"close")
        tracker_.closed(report->key);
    else if (change == u"new")
        tracker_.seen(*report);
}

void SwayWindows::readTree(const QJsonObject& node) {
    // Depth-first through outputs, workspaces and containers; the windows are the leaves
    // that name a process.
    QList<QJsonObject> pending{node};
    std::optional<WindowTracker::Report> focused;
    while (!pending.isEmpty()) {
        const QJsonObject current = pending.takeLast();
        if (const auto report = reportOf(current)) {
            tracker_.seen(*report);
            if (current.value(u"focused"_s).toBool())
                focused = report;
        }
        for (const QString& key : {u"nodes"_s, u"floating_nodes"_s}) {
            for (const QJsonValue child : current.value(key).toArray())
                pending.append(child.toObject());
        }
    }
    if (focused)
        tracker_.focused(*focused);
}

void SwayWindows::disconnected() {
    connected_ = false;
    tracker_.clear();
}

} // namespace corvane::linux_desktop
