#pragma once

#include "formats/FirefoxProfiles.h"

#include <QString>

#include <ostream>
#include <vector>

namespace corvane {

// What a test expects of a Firefox profile entry, told as a list.
struct ExpectedEntry {
    QString name;
    QString path;
    bool isRelative = true;
    bool nameIsExact = true; // false: opened by its folder

    friend bool operator==(const ExpectedEntry&, const ExpectedEntry&) = default;
};

inline void PrintTo(const ExpectedEntry& e, std::ostream* os) {
    *os << "{" << e.name.toStdString() << ", " << e.path.toStdString() << ", "
        << (e.isRelative ? "relative" : "absolute") << (e.nameIsExact ? "" : ", by folder") << "}";
}

inline std::vector<ExpectedEntry> expectedOf(const QList<FirefoxProfiles::Entry>& entries) {
    std::vector<ExpectedEntry> out;
    for (const FirefoxProfiles::Entry& entry : entries)
        out.push_back({entry.name, entry.path, entry.isRelative, entry.nameIsExact});
    return out;
}

} // namespace corvane
