#pragma once

#include <QWidget>

#include <functional>

namespace corvane {

class PromptModel;

// One profile in the prompt's list. The whole row is the hit area: the pointer entering it
// selects it, a click chooses it.
class ProfileRow final : public QWidget {
    Q_OBJECT
public:
    ProfileRow(PromptModel& model, int index, std::function<void(int)> clicked,
               QWidget* parent = nullptr);

    int index() const { return index_; }
    bool isSelected() const;
    // Whether the "New window" marker shows on this row now.
    bool showsNewWindowMarker() const;
    // The profile's name as drawn now: shortened with "…" where it does not fit.
    QString shownName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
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
};

} // namespace corvane
