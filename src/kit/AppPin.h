#pragma once

#include <QHashFunctions>
#include <QJsonArray>
#include <QList>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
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

// The pins by app, then profile: a set's order means nothing, and files and listings stay stable.
QList<AppPin> sortedAppPins(const QSet<AppPin>& pins);
// The pins as a JSON array, in that order.
QJsonArray appPinsToJson(const QSet<AppPin>& pins);

} // namespace corvane
