#include "platform/linux/wayland/HyprlandIpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop::hyprland {

namespace {

QString withoutPrefix(QString address) {
    if (address.startsWith(u"0x"_s))
        address.remove(0, 2);
    return address;
}

std::optional<WindowTracker::Report> reportOf(const QJsonObject& window) {
    const QJsonValue pid = window.value(u"pid"_s);
    const QString address = window.value(u"address"_s).toString();
    if (!pid.isDouble() || address.isEmpty())
        return std::nullopt;
    WindowTracker::Report report;
    report.key = withoutPrefix(address);
    report.pid = pid.toInteger();
    report.title = window.value(u"title"_s).toString();
    if (const QString windowClass = window.value(u"class"_s).toString(); !windowClass.isEmpty())
        report.applicationID = windowClass;
    return report;
}

} // namespace

QList<Event> takeEvents(QByteArray& bytes) {
    QList<Event> events;
    qsizetype from = 0;
    qsizetype end = 0;
    while ((end = bytes.indexOf('\n', from)) >= 0) {
        const QByteArrayView line = QByteArrayView(bytes).sliced(from, end - from);
        from = end + 1;
        const qsizetype split = line.indexOf(">>");
        if (split < 0)
            continue;
        const QByteArrayView event = line.first(split);
        if (event == "activewindowv2" || event == "windowtitle" || event == "windowtitlev2")
            events.append({Event::Kind::activeChanged, {}});
        else if (event == "openwindow")
            events.append({Event::Kind::windowOpened, {}});
        else if (event == "closewindow")
            events.append({Event::Kind::windowClosed,
                           withoutPrefix(QString::fromUtf8(line.sliced(split + 2)).section(u',', 0, 0))});
    }
    bytes.remove(0, from);
    if (bytes.size() > maxEventLine)
        bytes.clear();
    return events;
}

QList<WindowTracker::Report> clients(const QByteArray& reply) {
    QList<WindowTracker::Report> windows;
    for (const QJsonValue window : QJsonDocument::fromJson(reply).array())
        if (const auto report = reportOf(window.toObject()))
            windows.append(*report);
    return windows;
}

std::optional<WindowTracker::Report> activeWindow(const QByteArray& reply) {
    return reportOf(QJsonDocument::fromJson(reply).object());
}

} // namespace corvane::linux_desktop::hyprland
