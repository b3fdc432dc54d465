// SIGTERM and SIGINT end Corvane in order: its windows are asked to close, and the event loop
// ends even where one refuses, with the quit's own work (the settings write) done.
#include "platform/linux/QuitOnSignals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

using namespace corvane::linux_desktop;

namespace {

// Asked to close, it says no, as a window waiting for an answer may.
class RefusingWindow final : public QWidget {
public:
    int asked = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++asked;
        event->ignore();
    }
};

} // namespace

TEST(QuitOnSignals, ASignalEndsTheEventLoopThoughAWindowRefusesToClose) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        QuitOnSignals quitOnSignals;
        RefusingWindow window;
        window.show();
        bool quitting = false;
        const QMetaObject::Connection atQuit =
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quitting = true; });
        QTimer::singleShot(0, qApp, [signal] { std::raise(signal); });
        // A signal that ends nothing leaves the loop running: ended here, failing the test.
        QTimer ignored;
        ignored.setSingleShot(true);
        QObject::connect(&ignored, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        ignored.start(5000);
        EXPECT_EQ(QApplication::exec(), 0);
        QObject::disconnect(atQuit);
        EXPECT_EQ(window.asked, 1) << "windows are asked to close first";
        EXPECT_TRUE(quitting);
    }
}
