#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace corvane {

// A rule: links from the app `appID` open in the profile whose whole profile id is `profileID`,
// while that app's window title names the profile.
struct AppPin {
    QString appID;
    QString profileID;

    QJsonObject toJson() const;
    static std::optional<AppPin> fromJson(const QJsonValue& value);

    friend bool operator==(const AppPin&, const AppPin&) = default;
};

inline size_t qHash(const AppPin& pin, size_t seed = 0) noexcept {
    return qHashMulti(seed, pin.appID, pin.profileID);
}

} // namespace corvane
