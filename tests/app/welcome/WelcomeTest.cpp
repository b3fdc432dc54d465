#include "QtPrinters.h"
#include "TaskRunner.h"
#include "app/welcome/WelcomeController.h"
#include "app/welcome/WelcomeView.h"
#include "sim/SimulatedMac.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class WelcomeTest : public testing::Test {
protected:
    void SetUp() override { mac.accessibility.setTrusted(false); }

    WelcomeView* view() const { return controller.window() ? controller.window()->findChild<WelcomeView*>() : nullptr; }
    QStringList buttons() const {
        QStringList texts;
        if (WelcomeView* v = view())
            for (QPushButton* button : v->buttons())
                texts.append(button->text());
        return texts;
    }
    // Lets the watch look a few more times (the simulated clock's seconds pass at once).
    void letTimePass() {
        for (int i = 0; i < 5; ++i)
            runTask(mac.clock.sleep(1s));
        QCoreApplication::processEvents();
    }

    sim::SimulatedMac mac;
    WelcomeModel model;
    QList<QWidget*> shown;
    WelcomeController controller{model, mac.platform(), [this](QWidget* w) { shown.append(w); }};
};

} // namespace

TEST_F(WelcomeTest, ContinueAsksAndTheWatchFindsTheGrant) {
    controller.show();
    ASSERT_TRUE(controller.window());
    EXPECT_EQ(shown, QList<QWidget*>{controller.window()});
    EXPECT_EQ(buttons(), (QStringList{u"Not Now"_s, u"Continue"_s}));
    EXPECT_TRUE(view()->statusText().startsWith(u"When you click Continue, macOS asks you"_s));

    // Return presses the step's main button; asking twice asks macOS twice.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(view(), &enter);
    QCoreApplication::processEvents();
    view()->buttons().last()->click();  // "Open System Settings"
    EXPECT_EQ(model.step(), WelcomeStep::waiting);
    EXPECT_EQ(buttons(), (QStringList{u"Not Now"_s, u"Open System Settings"_s}));
    EXPECT_EQ(mac.accessibility.promptCount(), 1);
    controller.ask();
    EXPECT_EQ(mac.accessibility.promptCount(), 2);
    EXPECT_EQ(model.step(), WelcomeStep::waiting);
    ASSERT_EQ(mac.apps.openedURLs().size(), 1);
    EXPECT_EQ(mac.apps.openedURLs()[0].toString(),
              u"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"_s);

    mac.accessibility.setTrusted(true);
    letTimePass();
    EXPECT_EQ(model.step(), WelcomeStep::granted);
    EXPECT_EQ(buttons(), QStringList{u"Done"_s});
    EXPECT_EQ(view()->statusText(), u"Thank you. Corvane has Accessibility access."_s);
}

TEST_F(WelcomeTest, AccessAlreadyThereIsSeenAtOnce) {
    mac.accessibility.setTrusted(true);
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
    mac.accessibility.setTrusted(true);
    letTimePass();
    EXPECT_EQ(model.step(), WelcomeStep::waiting) << "a grant after the close changes nothing";

    mac.accessibility.setTrusted(false);
    controller.show();
    ASSERT_TRUE(controller.window());
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(buttons(), (QStringList{u"Not Now"_s, u"Open System Settings"_s}));
}

TEST(WelcomeElsewhere, WhereNothingCanBeGrantedTheWindowOnlyExplains) {
    sim::SimulatedMac mac;
    mac.accessibility.setTrusted(false);
    DesktopConventions words = sim::SimulatedMac::conventions;
    words.welcome.openSettingsButton.clear();
    words.welcome.explainStatus = u"There is nothing to turn on."_s;
    WelcomeModel model;
    WelcomeView view(model, words.welcome, {});
    ASSERT_EQ(view.buttons().size(), 1);
    EXPECT_EQ(view.buttons()[0]->text(), u"Done"_s);
    EXPECT_EQ(view.statusText(), u"There is nothing to turn on."_s);
}

// Return typed as the keyboard types it, into the focused widget: each step's button drawn as
// the default answers it, also once the step has changed under the keyboard.
TEST_F(WelcomeTest, ReturnPressesTheDefaultButtonOfEachStep) {
    controller.show();
    QWidget* window = controller.window();
    ASSERT_TRUE(window);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const auto typeReturn = [&] {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    typeReturn(); // Continue
    EXPECT_EQ(model.step(), WelcomeStep::waiting);
    EXPECT_EQ(mac.accessibility.promptCount(), 1);
    typeReturn(); // Open System Settings
    EXPECT_EQ(mac.accessibility.promptCount(), 1) << "Return pressed the hidden Continue again";
    EXPECT_EQ(mac.apps.openedURLs().size(), 1);
    EXPECT_EQ(buttons(), (QStringList{u"Not Now"_s, u"Open System Settings"_s}));
}
