#pragma once

#include "kit/AppPin.h"

#include <QString>

#include <variant>

namespace corvane {

// One rule as the rest of the app refers to it: a site rule or an app rule.
// Never stored as such; the Store keeps site rules in `pinned` and app rules in `appPins`.
class Pin {
public:
    struct Site {
        QString siteKey;
        QString profileID;
        friend bool operator==(const Site&, const Site&) = default;
    };

    static Pin site(QString siteKey, QString profileID) {
        return Pin(Site{std::move(siteKey), std::move(profileID)});
    }
    static Pin app(AppPin pin) { return Pin(std::move(pin)); }

    bool isSite() const { return std::holds_alternative<Site>(value_); }
    bool isApp() const { return std::holds_alternative<AppPin>(value_); }
    const Site& siteRule() const { return std::get<Site>(value_); }
    const AppPin& appRule() const { return std::get<AppPin>(value_); }
    // The profile id the rule leads to, whichever case it is.
    const QString& profileID() const {
        return isSite() ? siteRule().profileID : appRule().profileID;
    }

    friend bool operator==(const Pin&, const Pin&) = default;

private:
    explicit Pin(std::variant<Site, AppPin> value) : value_(std::move(value)) {}
    std::variant<Site, AppPin> value_;
};

inline size_t qHash(const Pin& pin, size_t seed = 0) noexcept {
    if (pin.isSite())
        return qHashMulti(seed, 0, pin.siteRule().siteKey, pin.siteRule().profileID);
    return qHashMulti(seed, 1, pin.appRule().appID, pin.appRule().profileID);
}

} // namespace corvane
