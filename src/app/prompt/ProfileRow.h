#pragma once

#include <QWidget>

#include <functional>

namespace corvane {

class PromptModel;

// One profile in the prompt's list. The whole row is the hit area: it tells where the pointer
// comes in or moves over it (for the card to decide whether that selects it), and a click
// chooses it.
class ProfileRow final : public QWidget {
    Q_OBJECT
public:
    // `pointed` gets the row, the pointer's global position and whether it came in just now.
    using Pointed = std::function<void(int row, QPointF global, bool entered)>;
    ProfileRow(PromptModel& model, int index, std::function<void(int)> clicked, Pointed pointed,
               QWidget* parent = nullptr);

    int index() const { return index_; }
    bool isSelected() const;
    // Whether the "New window" marker shows on this row now.
    bool showsNewWindowMarker() const;
    // The profile's name as drawn now: shortened with "…" where it does not fit.
    QString shownName() const;
    // What a screen reader says for the row: its profile, its browser and why it is suggested
    // ("Work, Chrome, suggested: window title"); then its detail and its key.
    QString accessibleText() const;
    QString accessibleDetail() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Parts;
    // Where each part goes at the row's current width and state.
    Parts parts() const;
    void refresh();

    PromptModel& model_;
    int index_;
    std::function<void(int)> clicked_;
    Pointed pointed_;
};

} // namespace corvane
