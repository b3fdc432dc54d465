#include "sim/DockIcon.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace corvane::sim {
namespace {

using enum ActivationPolicy;

// The Dock icon over the remembered policy, with the Settings and Welcome windows to show.
class DockIconTest : public testing::Test {
protected:
    void open(QWidget& window) {
        window.show();
        dock.windowShown(&window);
    }

    SimActivation activation;
    DockIcon dock{activation};
    QWidget settings;
    QWidget welcome;
};

TEST_F(DockIconTest, StaysUntilTheLastOfTwoWindowsCloses) {
    open(settings);
    open(welcome);
    settings.close();
    EXPECT_EQ(activation.activationPolicy(), regular);
    EXPECT_EQ(dock.windows(), QList<QObject*>{&welcome});
    welcome.close();
    EXPECT_EQ(activation.activationPolicy(), accessory);
    EXPECT_EQ(activation.changes, (QList{regular, regular, accessory}));
    EXPECT_TRUE(dock.windows().isEmpty());
}

TEST_F(DockIconTest, AWindowShownTwiceIsTrackedOnceAndAgainAfterItClosed) {
    open(settings);
    open(settings);
    EXPECT_EQ(dock.windows().size(), 1);
    settings.close();
    EXPECT_EQ(activation.changes, (QList{regular, accessory}));

    open(settings);
    EXPECT_EQ(activation.activationPolicy(), regular);
    settings.close();
    EXPECT_EQ(activation.changes, (QList{regular, accessory, regular, accessory}));
}

TEST_F(DockIconTest, ClosingAnythingElseChangesNothing) {
    open(settings);
    welcome.show();
    welcome.close();
    QWidget child(&settings);
    child.show();
    child.hide();
    dock.windowWillClose(&welcome);
    dock.windowWillClose(&child);
    QObject notAWindow;
    dock.windowWillClose(&notAWindow);
    EXPECT_EQ(activation.changes, QList{regular});
    EXPECT_EQ(dock.windows(), QList<QObject*>{&settings});
}

TEST_F(DockIconTest, AWindowDeletedWhileOpenCountsAsClosed) {
    auto window = std::make_unique<QWidget>();
    open(*window);
    window.reset();
    EXPECT_EQ(activation.changes, (QList{regular, accessory}));
    EXPECT_TRUE(dock.windows().isEmpty());
}

TEST_F(DockIconTest, AClosedWindowNoLongerReachesIt) {
    open(settings);
    settings.close();
    settings.show();
    settings.hide();
    EXPECT_EQ(activation.changes, (QList{regular, accessory}));
}

} // namespace
} // namespace corvane::sim
