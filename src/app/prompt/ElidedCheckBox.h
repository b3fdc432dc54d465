#pragma once

#include <QCheckBox>

namespace corvane {

// A check box whose label holds user text: shown as written (an "&" in it is no shortcut) and
// shortened with "…" to the width it is given rather than widening the card. The label is
// `before + part + after`; only `part` shortens, per `mode`, while the rest fits beside it.
// The whole label is the tool tip while cut.
class ElidedCheckBox final : public QCheckBox {
    Q_OBJECT
public:
    ElidedCheckBox(QString before, QString part, QString after, Qt::TextElideMode mode,
                   QWidget* parent = nullptr);

    QString fullText() const { return before_ + part_ + after_; }

    // The whole label's size; the layout may give less, down to the indicator alone.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize sizeFor(const QString& text) const;
    QString elided(int room) const;

    QString before_;
    QString part_;
    QString after_;
    Qt::TextElideMode mode_;
};

} // namespace corvane
