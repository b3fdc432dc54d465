#include "app/prompt/ProfileRow.h"

#include "app/prompt/KeyCap.h"
#include "app/prompt/PromptModel.h"
#include "app/prompt/PromptStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

constexpr int hPad = 10;
constexpr int vPad = 7;
constexpr int spacing = 10;
constexpr int iconSize = 20;
const QString suggestedText = u"Suggested"_s;
const QString newWindowText = u"New window"_s;

// A window with a plus badge, standing in for the Mac's "macwindow.badge.plus" symbol.
void paintNewWindowSymbol(QPainter& painter, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.1));
    painter.setBrush(Qt::NoBrush);
    const QRectF window(box.left() + 0.5, box.top() + 2.5, box.width() - 4, box.height() - 5);
    painter.drawRoundedRect(window, 2, 2);
    painter.drawLine(QPointF(window.left(), window.top() + 2.5), QPointF(window.right(), window.top() + 2.5));
    const QPointF badge(window.right(), window.bottom());
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(badge, 3.6, 3.6);
    painter.setPen(QPen(Qt::transparent));
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(QPen(Qt::black, 1.1));
    painter.drawLine(badge + QPointF(-2, 0), badge + QPointF(2, 0));
    painter.drawLine(badge + QPointF(0, -2), badge + QPointF(0, 2));
    painter.restore();
}

} // namespace

ProfileRow::ProfileRow(PromptModel& model, int index, std::function<void(int)> clicked, QWidget* parent)
    : QWidget(parent), model_(model), index_(index), clicked_(std::move(clicked)) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const auto refresh = [this] { update(); };
    connect(&model_, &PromptModel::selectionChanged, this, refresh);
    connect(&model_, &PromptModel::newWindowChanged, this, refresh);
    connect(&model_, &PromptModel::optionHeldChanged, this, refresh);
}

bool ProfileRow::isSelected() const { return model_.selection() == index_; }

bool ProfileRow::showsNewWindowMarker() const { return isSelected() && model_.effectiveNewWindow(); }

QSize ProfileRow::sizeHint() const {
    const QFontMetrics body(PromptStyle::font(PromptStyle::TextStyle::body, QFont::Medium));
    return {PromptStyle::cardWidth - 24, std::max({20, iconSize, body.height()}) + 2 * vPad};
}

QSize ProfileRow::minimumSizeHint() const { return {100, sizeHint().height()}; }

void ProfileRow::paintEvent(QPaintEvent*) {
    const BrowserProfile& profile = model_.profiles().at(index_);
    const bool selected = isSelected();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());

    if (selected) {
        QPainterPath background;
        background.addRoundedRect(area, PromptStyle::rowRadius, PromptStyle::rowRadius);
        painter.fillPath(background, PromptStyle::accent(palette()));
    }
    const QColor foreground = selected ? QColor(Qt::white) : PromptStyle::primary(palette());
    const QColor softWhite(255, 255, 255, 217); // white at 85%
    const qreal midY = area.center().y();
    qreal x = hPad;
    qreal right = area.width() - hPad;

    const QString key = PromptModel::keyLabel(index_);
    const QSize capSize = KeyCap::sizeFor(key);
    KeyCap::paint(painter, QRectF(x, midY - capSize.height() / 2.0, capSize.width(), capSize.height()),
                  key, foreground, palette());
    x += capSize.width() + spacing;

    const auto icon = model_.browserIcons().constFind(profile.browserID);
    if (icon != model_.browserIcons().constEnd()) {
        icon->paint(&painter, QRect(int(x), int(midY - iconSize / 2.0), iconSize, iconSize));
        x += iconSize + spacing;
    }

    // The marker sits at the right end; the texts share what is left, the name first.
    if (showsNewWindowMarker()) {
        const QFont caption = PromptStyle::font(PromptStyle::TextStyle::caption);
        const QFontMetrics metrics(caption);
        const qreal textWidth = metrics.horizontalAdvance(newWindowText);
        const qreal symbolWidth = 16;
        const qreal left = right - textWidth - symbolWidth - 4;
        paintNewWindowSymbol(painter, QRectF(left, midY - 7, symbolWidth, 14), softWhite);
        painter.setFont(caption);
        painter.setPen(softWhite);
        painter.drawText(QRectF(left + symbolWidth + 4, area.top(), textWidth + 1, area.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, newWindowText);
        right = left - 8;
    } else {
        right -= 8;
    }

    const bool suggested = model_.suggested() && *model_.suggested() == profile;
    const QFont badgeFont = PromptStyle::font(PromptStyle::TextStyle::caption2, QFont::DemiBold);
    const QFontMetrics badgeMetrics(badgeFont);
    const qreal badgeWidth = suggested ? badgeMetrics.horizontalAdvance(suggestedText) + 12 : 0;
    const qreal badgeSpace = suggested ? badgeWidth + spacing : 0;

    const QFont nameFont = PromptStyle::font(PromptStyle::TextStyle::body, QFont::Medium);
    const QFontMetrics nameMetrics(nameFont);
    const qreal available = std::max<qreal>(0, right - x - badgeSpace);
    const qreal nameWidth = std::min<qreal>(nameMetrics.horizontalAdvance(profile.name), available);
    painter.setFont(nameFont);
    painter.setPen(foreground);
    painter.drawText(QRectF(x, area.top(), nameWidth + 1, area.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     nameMetrics.elidedText(profile.name, Qt::ElideRight, int(nameWidth + 1)));
    x += nameWidth;

    const auto detail = model_.details().constFind(profile.id());
    if (detail != model_.details().constEnd()) {
        const QFont caption = PromptStyle::font(PromptStyle::TextStyle::caption);
        const QFontMetrics metrics(caption);
        const qreal room = right - badgeSpace - x - spacing;
        if (room > 12) {
            const QString text = metrics.elidedText(*detail, Qt::ElideMiddle, int(room));
            const qreal width = metrics.horizontalAdvance(text);
            painter.setFont(caption);
            painter.setPen(selected ? softWhite : PromptStyle::secondary(palette()));
            painter.drawText(QRectF(x + spacing, area.top(), width + 1, area.height()),
                             Qt::AlignVCenter | Qt::AlignLeft, text);
            x += spacing + width;
        }
    }

    if (suggested) {
        const qreal height = badgeMetrics.height() + 4;
        const QRectF badge(x + spacing, midY - height / 2, badgeWidth, height);
        QPainterPath capsule;
        capsule.addRoundedRect(badge, height / 2, height / 2);
        painter.fillPath(capsule, selected ? QColor(255, 255, 255, 64)
                                           : PromptStyle::withAlpha(PromptStyle::accent(palette()), 0.2));
        painter.setFont(badgeFont);
        painter.setPen(foreground);
        painter.drawText(badge, Qt::AlignCenter, suggestedText);
    }
}

void ProfileRow::enterEvent(QEnterEvent*) { model_.setSelection(index_); }

void ProfileRow::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ProfileRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked_)
        clicked_(index_);
}

} // namespace corvane
