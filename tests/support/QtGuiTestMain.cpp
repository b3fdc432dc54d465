#include <QApplication>

#include <gtest/gtest.h>

// GoogleTest with a Qt GUI application object, for tests that need widgets or the clipboard.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
