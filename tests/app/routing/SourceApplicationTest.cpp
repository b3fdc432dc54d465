#include "LinuxTestDesktop.h"
#include "app/routing/SourceApplication.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

// The chain runs from the process that handed the link over up through its parents: the
// first one that is an application is where the link came from, Corvane itself included (its
// own links, such as release notes, are not credited to the terminal that started it).
TEST(SourceApplication, NearestKnownApplicationCorvaneIncluded) {
    LinuxTestDesktop desktop;
    const auto app = [&](const QString& id) {
        desktop.apps.install({id, LinuxTestDesktop::entryLocation(id), id, QString(),
                              std::chrono::milliseconds(0), std::nullopt});
        return desktop.apps.start(id);
    };
    const QString self = desktop.apps.mainApplicationID();
    const qint64 corvane = app(self);
    const qint64 mail = app(LinuxTestDesktop::thunderbirdID);
    const qint64 terminal = app(u"org.gnome.Terminal.desktop"_s);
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
        const auto found = sourceApplication(c.chain, desktop.apps);
        EXPECT_EQ(found ? std::optional(found->pid) : std::nullopt, c.expected) << c.chain.size();
    }
}
