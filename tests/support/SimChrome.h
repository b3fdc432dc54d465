#pragma once

#include "sim/SimulatedMac.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>

namespace corvane {

// Chrome on the simulated Mac with the profiles its "Local State" lists, as Chrome writes them.
struct SimChromeProfile {
    QString directory;
    QString name;
    std::optional<QString> userName = {};
};

// Where the simulated Mac's Chrome keeps its "Local State" under `home`.
inline QString simChromeLocalState(const QString& home) {
    using namespace Qt::StringLiterals;
    return home + u"/Library/Application Support/Google/Chrome/Local State"_s;
}

inline void writeSimChromeProfiles(const QString& home, const QList<SimChromeProfile>& profiles) {
    using namespace Qt::StringLiterals;
    QJsonObject cache;
    for (const SimChromeProfile& profile : profiles) {
        QJsonObject info{{u"name"_s, profile.name}};
        if (profile.userName)
            info.insert(u"user_name"_s, *profile.userName);
        cache.insert(profile.directory, info);
    }
    const QString path = simChromeLocalState(home);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{u"profile"_s, QJsonObject{{u"info_cache"_s, cache}}}})
                   .toJson());
}

// The usual Chrome of the routing tests: installed, with two profiles named "Work" (told apart
// by their accounts) and one "Home".
inline void installSimChromeWithThreeProfiles(sim::SimulatedMac& mac, const QString& home) {
    using namespace Qt::StringLiterals;
    mac.installChrome();
    writeSimChromeProfiles(home, {{u"Default"_s, u"Work"_s, u"jane@work.example"_s},
                                  {u"Profile 1"_s, u"Home"_s},
                                  {u"Profile 2"_s, u"Work"_s, u"jane@home.example"_s}});
}

} // namespace corvane
