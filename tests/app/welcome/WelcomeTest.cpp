#include "LinuxTestDesktop.h"
#include "QtPrinters.h"
#include "TaskRunner.h"
#include "WindowProbes.h"
#include "app/welcome/WelcomeController.h"
#include "app/welcome/WelcomeView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// GNOME Shell, where titles come once the user has turned on Corvane's extension: the one Linux
// desktop where the Welcome window asks for something.
class WelcomeTest : public testing::Test {
protected:
    void SetUp() override { desktop.windows.setTitlesReadable(false); }

    WelcomeView* view() const { return welcomeView(controller); }
    QStringList buttons() const { return welcomeButtons(controller); }
    void letTimePass() { letSecondsPass(desktop.clock); }

    LinuxTestDesktop desktop{QString(), linux_desktop::LinuxPlatform::withGnomeShellExtension(LinuxTestDesktop::conventions)};
    WelcomeModel model;
    QList<QWidget*> shown;
    WelcomeController controller{model, desktop.platform(), [this](QWidget* w) { shown.append(w); }};
};

} // namespace

TEST_F(WelcomeTest, ContinueAsksAndTheWatchFindsTheGrant) {
    controller.show();
    ASSERT_TRUE(controller.window());
    EXPECT_EQ(shown, QList<QWidget*>{controller.window()});
    EXPECT_EQ(buttons(), (QStringList{u"Not Now"_s, u"Continue"_s}));
    EXPECT_EQ(view()->statusText(),
              u"When you click Continue, Corvane installs its extension and asks GNOME Shell to turn it on."_s);

    // Return presses the step's main button; Try Again asks the Shell again, as does asking
    // twice. There are no settings of the desktop's to open.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(view(), &enter);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.step(), WelcomeStep::waiting);
    EXPECT_EQ(buttons(), (QStringList{u"Not Now"_s, u"Try Again"_s}));
    EXPECT_EQ(desktop.windows.asks(), 1);
    view()->buttons().last()->click();  // "Try Again"
    EXPECT_EQ(desktop.windows.asks(), 2);
    controller.ask();
    EXPECT_EQ(desktop.windows.asks(), 3);
    EXPECT_EQ(model.step(), WelcomeStep::waiting);
    EXPECT_TRUE(desktop.apps.openedURLs().isEmpty());

    desktop.windows.setTitlesReadable(true);
    letTimePass();
    EXPECT_EQ(model.step(), WelcomeStep::granted);
    EXPECT_EQ(buttons(), QStringList{u"Done"_s});
    EXPECT_EQ(view()->statusText(), u"Thank you. Corvane can read window titles now."_s);
}

TEST_F(WelcomeTest, TitlesAlreadyReadableAreSeenAtOnce) {
    desktop.windows.setTitlesReadable(true);
    controller.show();
    EXPECT_EQ(model.step(), WelcomeStep::granted);
}

TEST_F(WelcomeTest, ClosingStopsTheWatchAndShowingAgainKeepsTheStep) {
    controller.show();
    controller.ask();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view(), &escape);  // "Not Now"
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.window(), nullptr);
    desktop.windows.setTitlesReadable(true);
    letTimePass();
    EXPECT_EQ(model.step(), WelcomeStep::waiting) << "a grant after the close changes nothing";

    desktop.windows.setTitlesReadable(false);
    controller.show();
    ASSERT_TRUE(controller.window());
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(buttons(), (QStringList{u"Not Now"_s, u"Try Again"_s}));
}

// Elsewhere on Linux titles are read (X11) or can't be (most Wayland compositors): nothing to
// ask for, so the window only explains.
TEST(WelcomeElsewhere, WhereNothingCanBeGrantedTheWindowOnlyExplains) {
    LinuxTestDesktop desktop;
    desktop.windows.setTitlesReadable(false);
    WelcomeModel model;
    WelcomeController controller{model, desktop.platform(), [](QWidget*) {}};
    controller.show();
    auto* view = controller.window() ? controller.window()->findChild<WelcomeView*>() : nullptr;
    ASSERT_TRUE(view);
    ASSERT_EQ(view->buttons().size(), 1);
    EXPECT_EQ(view->buttons()[0]->text(), u"Done"_s);
    EXPECT_EQ(view->statusText(), u"There is nothing to turn on. Corvane works without the titles."_s);
    EXPECT_EQ(desktop.windows.asks(), 0);
    view->buttons()[0]->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.window(), nullptr);
}

// Return typed as the keyboard types it, into the focused widget: each step's button drawn as
// the default answers it, also once the step has changed under the keyboard.
TEST_F(WelcomeTest, ReturnPressesTheDefaultButtonOfEachStep) {
    controller.show();
    QWidget* window = controller.window();
    ASSERT_TRUE(window);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const auto typeReturn = [&](const QString& expected) {
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_TRUE(focused);
        // The old step's Continue, hidden until it goes, would ask too: the focus tells them apart.
        EXPECT_TRUE(focused->isVisible());
        EXPECT_EQ(focused->text(), expected);
        QTest::keyClick(focused, Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    typeReturn(u"Continue"_s);
    EXPECT_EQ(model.step(), WelcomeStep::waiting);
    EXPECT_EQ(desktop.windows.asks(), 1);
    typeReturn(u"Try Again"_s);
    EXPECT_EQ(desktop.windows.asks(), 2);
    EXPECT_EQ(buttons(), (QStringList{u"Not Now"_s, u"Try Again"_s}));
}
