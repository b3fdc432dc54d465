#pragma once

#include <QWidget>

namespace corvane {

// A small key-shaped label, such as the "1" before a profile or the "N" after a check box.
class KeyCap final : public QWidget {
    Q_OBJECT
public:
    explicit KeyCap(QString key, QWidget* parent = nullptr);

    const QString& key() const { return key_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Draws a key cap into `rect` with the given text colour; rows draw theirs directly.
    static void paint(QPainter& painter, const QRectF& rect, const QString& key,
                      const QColor& foreground, const QPalette& palette, bool onSelection = false);
    static QSize sizeFor(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString key_;
};

} // namespace corvane
