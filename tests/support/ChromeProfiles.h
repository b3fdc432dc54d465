#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>

namespace corvane {

// A profile as Chrome lists it in its "Local State".
struct SimChromeProfile {
    QString directory;
    QString name;
    std::optional<QString> userName = {};
};

// Writes a "Local State" that lists these profiles, as Chrome writes it.
inline void writeChromeProfiles(const QString& localState, const QList<SimChromeProfile>& profiles) {
    using namespace Qt::StringLiterals;
    QJsonObject cache;
    for (const SimChromeProfile& profile : profiles) {
        QJsonObject info{{u"name"_s, profile.name}};
        if (profile.userName)
            info.insert(u"user_name"_s, *profile.userName);
        cache.insert(profile.directory, info);
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(localState).path()));
    QFile file(localState);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{u"profile"_s, QJsonObject{{u"info_cache"_s, cache}}}})
                   .toJson());
}

// The usual Chrome of the routing tests: two profiles named "Work" (told apart by their
// accounts) and one "Home".
inline QList<SimChromeProfile> threeChromeProfiles() {
    using namespace Qt::StringLiterals;
    return {{u"Default"_s, u"Work"_s, u"jane@work.example"_s},
            {u"Profile 1"_s, u"Home"_s},
            {u"Profile 2"_s, u"Work"_s, u"jane@home.example"_s}};
}

} // namespace corvane
