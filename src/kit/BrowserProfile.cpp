#include "kit/BrowserProfile.h"

using namespace Qt::StringLiterals;

namespace corvane {

QJsonObject BrowserProfile::toJson() const {
    QJsonObject object{{u"browserID"_s, browserID}, {u"profileID"_s, profileID}, {u"name"_s, name}};
    if (detail)
        object.insert(u"detail"_s, *detail);
    return object;
}

std::optional<BrowserProfile> BrowserProfile::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue browserID = object.value(u"browserID"_s);
    const QJsonValue profileID = object.value(u"profileID"_s);
    const QJsonValue name = object.value(u"name"_s);
    if (!browserID.isString() || !profileID.isString() || !name.isString())
        return std::nullopt;
    BrowserProfile profile{browserID.toString(), profileID.toString(), name.toString(), {}};
    // A missing key and null both mean "no detail"; any other non-text makes the value unreadable.
    const QJsonValue detail = object.value(u"detail"_s);
    if (detail.isString())
        profile.detail = detail.toString();
    else if (!detail.isUndefined() && !detail.isNull())
        return std::nullopt;
    return profile;
}

size_t qHash(const BrowserProfile& profile, size_t seed) noexcept {
    seed = qHashMulti(seed, profile.browserID, profile.profileID, profile.name);
    if (profile.detail)
        return qHashMulti(seed, true, *profile.detail);
    return qHashMulti(seed, false);
}

} // namespace corvane
