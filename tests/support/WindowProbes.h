#pragma once

#include "TaskRunner.h"
#include "app/welcome/WelcomeController.h"
#include "app/welcome/WelcomeView.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>

namespace corvane {

// What a Settings row shows: its label's text, or its button's ("[Make Default]").
inline QString shownIn(const QWidget& page, const QString& row) {
    auto* box = page.findChild<QWidget*>(row);
    EXPECT_TRUE(box) << row.toStdString();
    if (!box || !box->isVisibleTo(&page))
        return {};
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisibleTo(&page))
            continue;
        if (auto* button = qobject_cast<QPushButton*>(child))
            return QStringLiteral("[") + button->text() + QStringLiteral("]");
        if (auto* label = qobject_cast<QLabel*>(child))
            return label->text();
    }
    return {};
}

// The Welcome window's view while it is open, and its buttons' texts.
inline WelcomeView* welcomeView(const WelcomeController& controller) {
    return controller.window() ? controller.window()->findChild<WelcomeView*>() : nullptr;
}
inline QStringList welcomeButtons(const WelcomeController& controller) {
    QStringList texts;
    if (WelcomeView* view = welcomeView(controller))
        for (QPushButton* button : view->buttons())
            texts.append(button->text());
    return texts;
}

// Lets a watch on a scripted clock look a few more times (its seconds pass at once).
inline void letSecondsPass(Clock& clock, int seconds = 5) {
    for (int i = 0; i < seconds; ++i)
        runTask(clock.sleep(std::chrono::seconds(1)));
    QCoreApplication::processEvents();
}

} // namespace corvane
