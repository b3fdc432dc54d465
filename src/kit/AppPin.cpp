#include "kit/AppPin.h"

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace corvane {

QJsonObject AppPin::toJson() const {
    return QJsonObject{{u"appID"_s, appID}, {u"profileID"_s, profileID}};
}

std::optional<AppPin> AppPin::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue appID = object.value(u"appID"_s);
    const QJsonValue profileID = object.value(u"profileID"_s);
    if (!appID.isString() || !profileID.isString())
        return std::nullopt;
    return AppPin{appID.toString(), profileID.toString()};
}

QList<AppPin> sortedAppPins(const QSet<AppPin>& pins) {
    QList<AppPin> list(pins.cbegin(), pins.cend());
    std::sort(list.begin(), list.end(), [](const AppPin& a, const AppPin& b) {
        return std::tie(a.appID, a.profileID) < std::tie(b.appID, b.profileID);
    });
    return list;
}

QJsonArray appPinsToJson(const QSet<AppPin>& pins) {
    QJsonArray array;
    for (const AppPin& pin : sortedAppPins(pins))
        array.append(pin.toJson());
    return array;
}

} // namespace corvane
