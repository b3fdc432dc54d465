#pragma once

#include "platform/DesktopConventions.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace corvane {

class WelcomeModel;

// The Welcome window's content: the header, why Corvane reads window titles and that it stays
// on the machine, the step's status and its buttons. Return presses the step's main button,
// Escape closes.
class WelcomeView final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> ask;
        std::function<void()> close;
        std::function<void()> openSettings;
    };

    // The view's fixed width; its height follows from its texts.
    static constexpr int width = 520;

    WelcomeView(WelcomeModel& model, const WelcomeTexts& texts, Actions actions,
                QWidget* parent = nullptr);

    // The buttons of the current step, left to right.
    QList<QPushButton*> buttons() const { return buttons_; }
    QString statusText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showStep();
    QPushButton* addButton(const QString& text, std::function<void()> action, bool main);
    QPushButton* addNotNow();

    WelcomeModel& model_;
    const WelcomeTexts& texts_;
    Actions actions_;
    QLabel* statusIcon_ = nullptr;
    QLabel* status_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    QList<QPushButton*> buttons_;
    QPushButton* main_ = nullptr;
    QPushButton* dismiss_ = nullptr;
};

} // namespace corvane
