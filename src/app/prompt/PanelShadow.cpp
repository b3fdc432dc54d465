/*
 * Paints the card's shadow and its background. PanelShadow renders the shape in 30% black into an
 * image, blurs its alpha and keeps the result; setShape() with a different shape drops that image,
 * and paint() makes a new one when it is missing or the device's scale has changed.
 * VisualEffectBackground keeps no state and paints the shape it is handed.
 */
#include "app/prompt/PanelShadow.h"

#include "app/prompt/PromptStyle.h"

#include <QImage>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace corvane {

namespace {

// A Gaussian-like blur of an image's alpha channel: three box blurs in each direction.
void blurAlpha(QImage& image, int radius) {
    if (radius < 1)
        return;
    const int width = image.width(), height = image.height();
    std::vector<int> line(size_t(std::max(width, height)));
    // Radius 16 gives a box of 8, so a window of 17 pixels; the three passes together reach 24
    // pixels out.
    const int box = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            const int outer = horizontal ? height : width;
            const int inner = horizontal ? width : height;
            for (int o = 0; o < outer; ++o) {
                auto alphaAt = [&](int i) -> uchar& {
                    const int x = horizontal ? i : o, y = horizontal ? o : i;
                    return image.scanLine(y)[x * 4 + 3];
                };
                // The line is copied first because the averages are written back over the pixels
                // they come from.
                for (int i = 0; i < inner; ++i)
                    line[size_t(i)] = alphaAt(i);
                int sum = 0;
                // The first window is centred on pixel 0; clamping repeats the edge pixel for
                // positions beyond the line.
                for (int i = -box; i <= box; ++i)
                    sum += line[size_t(std::clamp(i, 0, inner - 1))];
                for (int i = 0; i < inner; ++i) {
                    alphaAt(i) = uchar(sum / (2 * box + 1));
                    // Slides the window by one: with a box of 8, going from pixel 10 to 11 adds
                    // pixel 19 and drops pixel 2.
                    sum += line[size_t(std::min(i + box + 1, inner - 1))];
                    sum -= line[size_t(std::max(i - box, 0))];
                }
            }
        }
    }
}

} // namespace

void PanelShadow::setShape(QPainterPath shape) {
    if (shape == shape_)
        return;
    shape_ = std::move(shape);
    blurred_ = QImage();
}

void PanelShadow::paint(QPainter& painter) {
    constexpr int blur = 16;
    constexpr qreal offsetY = 8;
    const QRectF bounds = shape_.boundingRect().adjusted(-PromptStyle::margin, -PromptStyle::margin,
                                                          PromptStyle::margin, PromptStyle::margin);
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (blurred_.isNull() || scale != scale_) {
        QImage shadow((bounds.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            // This block ends the painter before blurAlpha() touches the pixels directly.
            QPainter p(&shadow);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(scale, scale);
            p.translate(-bounds.topLeft() + QPointF(0, offsetY));
            p.fillPath(shape_, QColor(0, 0, 0, 77)); // black at 30%
        }
        // The blur works in device pixels: at scale 2 the radius is 32, which looks the same size
        // on screen.
        blurAlpha(shadow, int(std::lround(blur * scale)));
        // Premultiplied black: colour channels stay 0, only alpha carries the shadow.
        shadow.setDevicePixelRatio(scale);
        blurred_ = std::move(shadow);
        scale_ = scale;
    }

    painter.save();
    QPainterPath outside;
    outside.addRect(bounds);
    outside = outside.subtracted(shape_); // nothing is drawn inside the card's own outline
    painter.setClipPath(outside);
    painter.drawImage(bounds.topLeft(), blurred_);
    painter.restore();
}

void VisualEffectBackground::paint(QPainter& painter, const QPainterPath& shape,
                                   const QPalette& palette, bool translucent) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette.color(QPalette::Window);
    if (translucent)
        fill.setAlphaF(0.94f);
    painter.fillPath(shape, fill);
    // A hairline of white at 20% along the inside of the edge.
    painter.setClipPath(shape);
    painter.setPen(QPen(QColor(255, 255, 255, 51), 1.0));
    // The pen is centred on the outline and the clip drops its outer half, so half a pixel of it
    // shows.
    painter.drawPath(shape);
    painter.restore();
}

} // namespace corvane
