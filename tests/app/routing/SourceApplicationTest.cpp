#include "app/routing/SourceApplication.h"
#include "sim/SimulatedMac.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

// The chain runs from the process that handed the link over up through its parents: the
// first one that is an application is where the link came from, Corvane itself included (its
// own links, such as release notes, are not credited to the terminal that started it).
TEST(SourceApplication, NearestKnownApplicationCorvaneIncluded) {
    sim::SimulatedMac mac;
    const auto app = [&](const QString& id) {
        mac.apps.install({id, u"/Applications/"_s + id + u".app"_s, id, QString(),
                          std::chrono::milliseconds(0), std::nullopt});
        return mac.apps.start(id);
    };
    const QString self = mac.apps.mainApplicationID();
    const qint64 corvane = app(self);
    const qint64 mail = app(u"com.example.Mail"_s);
    const qint64 terminal = app(u"com.example.Terminal"_s);
    const qint64 helper = 9999;  // a process the system knows no application for

    const struct {
        QList<qint64> chain;
        std::optional<qint64> expected;
    } cases[] = {
        {{helper, mail, terminal}, mail},
        {{corvane, terminal}, corvane},
        {{helper, corvane}, corvane},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = sourceApplication(c.chain, mac.apps);
        EXPECT_EQ(found ? std::optional(found->pid) : std::nullopt, c.expected) << c.chain.size();
    }
}
