#include "QtPrinters.h"
#include "TaskRunner.h"
#include "WindowProbes.h"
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

// The Mac asks the user for Accessibility access and has System Settings to open: no Linux
// desktop does either.
class MacWelcomeTest : public testing::Test {
protected:
    void SetUp() override { mac.accessibility.setTrusted(false); }

    WelcomeView* view() const { return welcomeView(controller); }
    QStringList buttons() const { return welcomeButtons(controller); }
    void letTimePass() { letSecondsPass(mac.clock); }

    sim::SimulatedMac mac;
    WelcomeModel model;
    QList<QWidget*> shown;
    WelcomeController controller{model, mac.platform(), [this](QWidget* w) { shown.append(w); }};
};

} // namespace

TEST_F(MacWelcomeTest, ContinueAsksForAccessibilityAndOpensSystemSettings) {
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
