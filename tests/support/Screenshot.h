#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace corvane {

// Saves a picture of a window beside the test program, for a look by eye (the user guide's pictures
// come from here), and checks what the picture must show: something drawn, and every label and
// button that is on screen wide and tall enough for its whole text.
inline void saveScreenshot(QWidget& window, const QString& name) {
    const QImage image = window.grab().toImage();
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    EXPECT_EQ(image.size(), window.size() * image.devicePixelRatio()) << name.toStdString();
    EXPECT_TRUE(image.save(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name))
        << name.toStdString();

    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        const int neededHeight = label->wordWrap() ? label->heightForWidth(label->width())
                                                   : label->sizeHint().height();
        EXPECT_GE(label->height(), neededHeight)
            << name.toStdString() << ": cut label “" << label->text().toStdString() << "”";
        if (!label->wordWrap()) {
            EXPECT_GE(label->width(), label->minimumSizeHint().width())
                << name.toStdString() << ": cut label “" << label->text().toStdString() << "”";
        }
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // Check boxes of our own elide on purpose; only whole-text buttons are checked.
        if (!button->isVisibleTo(&window) || button->text().isEmpty() ||
            button->inherits("corvane::ElidedCheckBox"))
            continue;
        EXPECT_GE(button->width(), button->minimumSizeHint().width())
            << name.toStdString() << ": cut button “" << button->text().toStdString() << "”";
    }
}

} // namespace corvane
