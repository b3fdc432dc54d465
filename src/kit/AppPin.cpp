#include "kit/AppPin.h"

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

} // namespace corvane
