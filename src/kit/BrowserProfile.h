#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// One profile of one browser. Its `id` ("browserID:profileID") names the profile in every
// stored choice, rule and hidden-profile entry; it is built and compared whole, never split.
struct BrowserProfile {
    QString browserID;
    QString profileID;
    QString name;
    std::optional<QString> detail;

    // Inline so that other constants built from it at start-up see it initialised.
    inline static const QString safariBrowserID = QStringLiteral("com.apple.Safari");
    inline static const QString chromeBrowserID = QStringLiteral("com.google.Chrome");
    inline static const QString chromiumBrowserID = QStringLiteral("org.chromium.Chromium");
    inline static const QString braveBrowserID = QStringLiteral("com.brave.Browser");
    inline static const QString edgeBrowserID = QStringLiteral("com.microsoft.edgemac");
    inline static const QString vivaldiBrowserID = QStringLiteral("com.vivaldi.Vivaldi");
    inline static const QString firefoxBrowserID = QStringLiteral("org.mozilla.firefox");
    // Every supported browser's id (a new browser's id goes here too). A stored text that
    // starts with one of them and ":" is already a profile id.
    inline static const QStringList knownBrowserIDs{safariBrowserID, chromeBrowserID,
                                                    chromiumBrowserID, braveBrowserID,
                                                    edgeBrowserID, vivaldiBrowserID,
                                                    firefoxBrowserID};

    QString id() const { return browserID + QLatin1Char(':') + profileID; }

    QJsonObject toJson() const;
    static std::optional<BrowserProfile> fromJson(const QJsonValue& value);

    friend bool operator==(const BrowserProfile&, const BrowserProfile&) = default;
};

size_t qHash(const BrowserProfile& profile, size_t seed = 0) noexcept;

} // namespace corvane
