#include <QApplication>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

// GoogleTest with a Qt GUI application object, for tests that need widgets or the clipboard.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    useTestEnvironment();
    // GUI tests never need a display (listing the tests runs without the test environment).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
