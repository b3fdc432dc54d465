#include <QCoreApplication>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

// GoogleTest with a Qt application object, so tests can run the event loop.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    useTestEnvironment();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
