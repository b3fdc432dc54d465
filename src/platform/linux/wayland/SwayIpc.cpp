#include "platform/linux/wayland/SwayIpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop::sway {

namespace {

constexpr char magic[] = "i3-ipc";
constexpr qsizetype magicLength = 6;
constexpr qsizetype headerLength = magicLength + 8;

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

void readTree(const QJsonObject& node, WindowTracker& tracker) {
    // Depth-first through outputs, workspaces and containers; the windows are the leaves
    // that name a process.
    QList<QJsonObject> pending{node};
    std::optional<WindowTracker::Report> focused;
    while (!pending.isEmpty()) {
        const QJsonObject current = pending.takeLast();
        if (const auto report = reportOf(current)) {
            tracker.seen(*report);
            if (current.value(u"focused"_s).toBool())
                focused = report;
        }
        for (const QString& key : {u"nodes"_s, u"floating_nodes"_s}) {
            for (const QJsonValue child : current.value(key).toArray())
                pending.append(child.toObject());
        }
    }
    if (focused)
        tracker.focused(*focused);
}

} // namespace

QByteArray message(quint32 type, const QByteArray& payload) {
    QByteArray bytes(magic, magicLength);
    const quint32 length = quint32(payload.size());
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    return bytes + payload;
}

Taken takeMessages(QByteArray& bytes) {
    Taken taken;
    qsizetype at = 0;
    while (bytes.size() - at >= headerLength) {
        const char* header = bytes.constData() + at;
        if (std::memcmp(header, magic, magicLength) != 0) {
            taken.noIpc = true;
            break;
        }
        quint32 length = 0;
        quint32 type = 0;
        std::memcpy(&length, header + magicLength, sizeof length);
        std::memcpy(&type, header + magicLength + 4, sizeof type);
        if (length > maxPayload) {
            taken.noIpc = true;
            break;
        }
        if (bytes.size() - at < headerLength + qsizetype(length))
            break;
        taken.messages.append({type, bytes.mid(at + headerLength, length)});
        at += headerLength + length;
    }
    bytes.remove(0, at);
    return taken;
}

bool apply(const Message& message, WindowTracker& tracker) {
    if (message.type != getTree && message.type != windowEvent)
        return false;
    const QJsonObject object = QJsonDocument::fromJson(message.payload).object();
    if (message.type == getTree) {
        tracker.clear();
        readTree(object, tracker);
        return true;
    }
    const QString change = object.value(u"change"_s).toString();
    const auto report = reportOf(object.value(u"container"_s).toObject());
    if (!report)
        return false;
    if (change == u"focus")
        tracker.focused(*report);
    else if (change == u"title")
        tracker.retitled(report->key, report->title);
    else if (change == u"close")
        tracker.closed(report->key);
    else if (change == u"new")
        tracker.seen(*report);
    return false;
}

} // namespace corvane::linux_desktop::sway
