#pragma once

#include "platform/DesktopConventions.h"
#include "platform/Keys.h"

#include "app/prompt/PanelShadow.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QGraphicsOpacityEffect;
class QPushButton;
class QScrollArea;

namespace corvane {

class ElidedLabel;
class PromptModel;
class ProfileRow;

// The prompt's card: the link and its source, the profiles, the check boxes and a footer of
// key hints. It draws everything from the model and reports back only through its actions.
class PromptView final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(int row, bool newWindow, bool privateWindow)> choose;
        std::function<void()> cancel;
        // The modifier flags held right now; a click reads Option from them before choosing.
        std::function<Modifiers()> modifierFlags;
    };

    // The desktop's conventions name the keys in the footer (Option flips "new window", Command
    // opens privately).
    PromptView(PromptModel& model, Actions actions, bool translucent,
               const DesktopConventions& conventions, QWidget* parent = nullptr);

    ElidedLabel* title() const { return title_; }
    // The second line: the link that will open, or the link as it came while that is shown.
    ElidedLabel* link() const { return link_; }
    QList<ProfileRow*> rows() const { return rows_; }
    // The profiles' list, which scrolls where the screen is too short for every row.
    QScrollArea* list() const { return list_; }
    QCheckBox* newWindowBox() const { return newWindowBox_; }
    QCheckBox* alwaysBox() const { return alwaysBox_; }
    QCheckBox* alwaysFromAppBox() const { return alwaysFromAppBox_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    // The opacity the app-rule check box is drawn at (1 or 0.45).
    qreal alwaysFromAppOpacity() const;
    // The card's outline inside the transparent margin.
    QPainterPath cardShape() const;
    // Makes the card no taller than `height` where it can: the list then shows as many rows as
    // fit, and scrolls to the selected one.
    void fitHeight(int height);
    // Where the pointer stands as the card appears (global). The prompt is keyboard first: the
    // row that comes under a still pointer doesn't take the selection, only a move does.
    void setPointerAtRest(QPointF global) { lastPointer_ = global; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

public:
    // Tells screen readers which row has the selection (as it is shown, and as it moves).
    void announceSelection();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeCheckBoxes();
    QWidget* makeFooter(const DesktopConventions& conventions);
    void rowClicked(int row);
    void rowPointed(int row, QPointF global, bool entered);
    void refreshOfferOpacity();
    void showSelectedRow();

    PromptModel& model_;
    Actions actions_;
    bool translucent_;
    ElidedLabel* title_ = nullptr;
    ElidedLabel* link_ = nullptr;
    // The texts in the softened colour (the link, the notes, the footer), in that of the
    // palette the view has now.
    QList<QWidget*> softened_;
    void softenTexts();
    QLabel* position_ = nullptr;
    QLabel* copied_ = nullptr;
    QTimer copiedTimer_;
    QList<ProfileRow*> rows_;
    QScrollArea* list_ = nullptr;
    int rowsHeight_ = 0; // every row's, with the spaces between them
    QCheckBox* newWindowBox_ = nullptr;
    QCheckBox* alwaysBox_ = nullptr;
    QCheckBox* alwaysFromAppBox_ = nullptr;
    QWidget* alwaysFromAppRow_ = nullptr;
    QGraphicsOpacityEffect* offerOpacity_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    PanelShadow shadow_;
    QPoint dragOffset_;
    bool dragging_ = false;
    // The modifier whose click flips "new window" besides Alt, where the window manager keeps
    // Alt+click for itself; none elsewhere.
    std::optional<ModifierChoice> clickFlipKey_;
    // The pointer where it was last seen over the rows, or at rest as the card appeared.
    std::optional<QPointF> lastPointer_;
    bool pointerMoved_ = false;
};

} // namespace corvane
