#pragma once

#include <QWidget>

namespace corvane {

// One line of user text, drawn as written and shortened with "…" where it does not fit, so a
// long host or title never widens the card. The whole text is its tool tip while cut.
class ElidedLabel final : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(QString text, const QFont& font, Qt::TextElideMode mode, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString text_;
    Qt::TextElideMode mode_;
};

} // namespace corvane
