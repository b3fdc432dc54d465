#include "QtPrinters.h"
#include "safari/AX.h"
#include "sim/SimulatedMac.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// The Mac's front window of an application, which a test describes attribute by attribute.
class WindowTitleTest : public testing::Test {
protected:
    AXElement window(const std::optional<QString>& title) {
        const AXElement element = ax.addElement();
        if (title)
            ax.setAttribute(element, u"AXTitle"_s, *title);
        return element;
    }

    void setFocused(std::expected<AXValue, AXError> value) { set(u"AXFocusedWindow"_s, value); }
    void setMain(std::expected<AXValue, AXError> value) { set(u"AXMainWindow"_s, value); }
    void set(const QString& attribute, const std::expected<AXValue, AXError>& value) {
        if (value)
            ax.setAttribute(app, attribute, *value);
        else
            ax.setAttributeError(app, attribute, value.error());
    }

    sim::SimAccessibility ax;
    sim::SimWindows windows{ax, [] { return std::optional<qint64>(); }};
    AXElement app = ax.addElement();
    RunningApplication source = application(321);

    void SetUp() override { ax.setApplicationElement(source.pid, app); }

    std::optional<QString> title(const RunningApplication& application) {
        const auto front = windows.frontWindow(application.pid);
        return front ? std::optional(front->title) : std::nullopt;
    }

public:
    static RunningApplication application(qint64 pid) {
        RunningApplication running;
        running.pid = pid;
        running.isFinishedLaunching = true;
        return running;
    }
};

} // namespace

TEST_F(WindowTitleTest, FocusedWindowFirstThenMainWindow) {
    setFocused(window(u"Focused"_s));
    setMain(window(u"Main"_s));
    EXPECT_EQ(title(source), u"Focused"_s);

    setFocused(std::unexpected(AXError::cannotComplete));
    EXPECT_EQ(title(source), u"Main"_s);
    // A focused "window" that is no element counts as none.
    setFocused(AXValue(u"not an element"_s));
    EXPECT_EQ(title(source), u"Main"_s);

    setMain(std::unexpected(AXError::noValue));
    EXPECT_EQ(title(source), std::nullopt);
}

TEST_F(WindowTitleTest, TitleIsReturnedAsItIsButNeverEmpty) {
    setFocused(window(u"  Work — Inbox "_s));
    EXPECT_EQ(title(source), u"  Work — Inbox "_s);
    setFocused(window(QString()));
    EXPECT_EQ(title(source), std::nullopt);
    setFocused(window(std::nullopt));
    EXPECT_EQ(title(source), std::nullopt);
    const AXElement numbered = window(std::nullopt);
    ax.setAttribute(numbered, u"AXTitle"_s, qint64(7));
    setFocused(numbered);
    EXPECT_EQ(title(source), std::nullopt);
}

TEST_F(WindowTitleTest, WithoutAccessibilityNothingIsRead) {
    setFocused(window(u"Focused"_s));
    ax.setTrusted(false);
    EXPECT_EQ(title(source), std::nullopt);
    EXPECT_EQ(ax.readCount(), 0);
}

TEST_F(WindowTitleTest, ApplicationThatDoesNotAnswer) {
    const RunningApplication stranger = application(999);
    EXPECT_EQ(title(stranger), std::nullopt);
}

TEST(AXReads, ChildrenAreAnEmptyListUnlessTheyAreElements) {
    sim::SimAccessibility ax;
    const AX reader(ax);
    const AXElement parent = ax.addElement();
    const AXElement a = ax.addElement();
    const AXElement b = ax.addElement();
    EXPECT_TRUE(reader.children(parent).isEmpty());
    ax.setAttribute(parent, u"AXChildren"_s, u"text"_s);
    EXPECT_TRUE(reader.children(parent).isEmpty());
    ax.setAttribute(parent, u"AXChildren"_s, QList<AXElement>{b, a});
    EXPECT_EQ(reader.children(parent), (QList<AXElement>{b, a}));
    EXPECT_EQ(reader.element(u"AXChildren"_s, parent), std::nullopt);
}
