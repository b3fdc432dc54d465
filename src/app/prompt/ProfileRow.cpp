#include "app/prompt/ProfileRow.h"

#include "app/prompt/KeyCap.h"
#include "app/prompt/LiteralText.h"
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
constexpr qreal symbolWidth = 16;
// The badge of the suggested row; where the link names the account, it says so (the row's
// detail shows which).
QString suggestedText(const PromptModel& model) {
    return model.suggestionReason() == SuggestionReason::account ? u"Suggested: account"_s : u"Suggested"_s;
}
const QString newWindowText = u"New window"_s;

// A window with a plus badge, standing in for the Mac's "macwindow.badge.plus" symbol.
void paintNewWindowSymbol(QPainter& painter, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.1));
    painter.setBrush(Qt::NoBrush);
    // In the 16 by 14 box that paintEvent() passes, the window is 12 by 9, which leaves room at
    // the right and bottom for the badge centred on its corner.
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

// The row's parts from left to right. Empty rectangles are parts that do not show.
struct ProfileRow::Parts {
    QRectF key;
    QRectF icon;
    QRectF marker; // the "New window" symbol and its text
    QString name;
    QRectF nameRect;
    QString detail;
    QRectF detailRect;
    QRectF badge; // "Suggested"
    bool cut = false; // the name or the detail is shortened or left out
};

ProfileRow::ProfileRow(PromptModel& model, int index, std::function<void(int)> clicked,
                       Pointed pointed, QWidget* parent)
    : QWidget(parent), model_(model), index_(index), clicked_(std::move(clicked)),
      pointed_(std::move(pointed)) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The marker takes room from the texts, so what fits changes with these.
    connect(&model_, &PromptModel::selectionChanged, this, &ProfileRow::refresh);
    connect(&model_, &PromptModel::newWindowChanged, this, &ProfileRow::refresh);
    connect(&model_, &PromptModel::optionHeldChanged, this, &ProfileRow::refresh);
}

bool ProfileRow::isSelected() const { return model_.selection() == index_; }

bool ProfileRow::showsNewWindowMarker() const { return isSelected() && model_.effectiveNewWindow(); }

QString ProfileRow::shownName() const { return parts().name; }

QSize ProfileRow::sizeHint() const {
    const QFontMetrics body(PromptStyle::font(PromptStyle::TextStyle::body, QFont::Medium));
    // The 20 is the smallest height of a key cap. With 7 above and below, the row is at least 34
    // high.
    return {PromptStyle::contentWidth, std::max({20, iconSize, body.height()}) + 2 * vPad};
}

QSize ProfileRow::minimumSizeHint() const { return {100, sizeHint().height()}; }

ProfileRow::Parts ProfileRow::parts() const {
    const BrowserProfile& profile = model_.profiles().at(index_);
    const QRectF area = QRectF(rect());
    const qreal midY = area.center().y();
    const auto span = [&area](qreal left, qreal width) {
        return QRectF(left, area.top(), width, area.height());
    };
    Parts parts;
    qreal x = hPad;
    qreal right = area.width() - hPad;

    const QSize capSize = KeyCap::sizeFor(PromptModel::keyLabel(index_));
    parts.key = QRectF(x, midY - capSize.height() / 2.0, capSize.width(), capSize.height());
    x += capSize.width() + spacing;

    if (model_.browserIcons().contains(profile.browserID)) {
        parts.icon = QRectF(int(x), int(midY - iconSize / 2.0), iconSize, iconSize);
        x += iconSize + spacing;
    }

    // The marker sits at the right end; the texts share what is left, the name first.
    if (showsNewWindowMarker()) {
        const QFontMetrics metrics(PromptStyle::font(PromptStyle::TextStyle::caption));
        const qreal width = metrics.horizontalAdvance(newWindowText) + symbolWidth + 4;
        parts.marker = span(right - width, width);
        right = parts.marker.left() - 8;
    } else {
        right -= 8;
    }

    const bool suggested = model_.suggested() && *model_.suggested() == profile;
    const QFontMetrics badgeMetrics(PromptStyle::font(PromptStyle::TextStyle::caption2, QFont::DemiBold));
    const qreal badgeWidth = suggested ? badgeMetrics.horizontalAdvance(suggestedText(model_)) + 12 : 0;
    const qreal badgeSpace = suggested ? badgeWidth + spacing : 0;

    const QFontMetrics nameMetrics(PromptStyle::font(PromptStyle::TextStyle::body, QFont::Medium));
    const qreal available = std::max<qreal>(0, right - x - badgeSpace);
    const qreal nameWidth = std::min<qreal>(nameMetrics.horizontalAdvance(profile.name), available);
    parts.name = nameMetrics.elidedText(profile.name, Qt::ElideRight, int(nameWidth + 1));
    parts.nameRect = span(x, nameWidth + 1);
    parts.cut = parts.name != profile.name;
    x += nameWidth;

    if (const auto detail = model_.details().constFind(profile.id()); detail != model_.details().constEnd()) {
        const QFontMetrics metrics(PromptStyle::font(PromptStyle::TextStyle::caption));
        const qreal room = right - badgeSpace - x - spacing;
        if (room > 12) {
            parts.detail = metrics.elidedText(*detail, Qt::ElideMiddle, int(room));
            const qreal width = metrics.horizontalAdvance(parts.detail);
            parts.detailRect = span(x + spacing, width + 1);
            x += spacing + width;
        }
        parts.cut = parts.cut || parts.detail != *detail;
    }

    if (suggested) {
        const qreal height = badgeMetrics.height() + 4;
        parts.badge = QRectF(x + spacing, midY - height / 2, badgeWidth, height);
    }
    return parts;
}

// The tool tip depends on what is cut, so it is set again whenever the width or the marker may
// have changed; update() then repaints with a fresh layout.
void ProfileRow::refresh() {
    const BrowserProfile& profile = model_.profiles().at(index_);
    QString whole = profile.name;
    if (const auto detail = model_.details().constFind(profile.id()); detail != model_.details().constEnd())
        whole += u'\n' + *detail;
    setToolTip(parts().cut ? LiteralText::forToolTip(whole) : QString());
    update();
}

void ProfileRow::resizeEvent(QResizeEvent*) { refresh(); }

void ProfileRow::paintEvent(QPaintEvent*) {
    const BrowserProfile& profile = model_.profiles().at(index_);
    const bool selected = isSelected();
    const Parts parts = this->parts();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    if (selected) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), PromptStyle::rowRadius, PromptStyle::rowRadius);
        painter.fillPath(background, PromptStyle::accent(palette()));
    }
    const QColor foreground = selected ? PromptStyle::selectedText(palette()) : PromptStyle::primary(palette());
    const QColor softened = selected ? PromptStyle::selectedSecondary(palette()) : PromptStyle::secondary(palette());

    // Rows past the ninth have no key: no empty cap either.
    if (index_ < 9)
        KeyCap::paint(painter, parts.key, PromptModel::keyLabel(index_), foreground, palette(), selected);

    if (!parts.icon.isEmpty())
        model_.browserIcons().value(profile.browserID).paint(&painter, parts.icon.toRect());

    if (!parts.marker.isEmpty()) {
        const qreal midY = parts.marker.center().y();
        paintNewWindowSymbol(painter, QRectF(parts.marker.left(), midY - 7, symbolWidth, 14), softened);
        painter.setFont(PromptStyle::font(PromptStyle::TextStyle::caption));
        painter.setPen(softened);
        painter.drawText(parts.marker.adjusted(symbolWidth + 4, 0, 1, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         newWindowText);
    }

    painter.setFont(PromptStyle::font(PromptStyle::TextStyle::body, QFont::Medium));
    painter.setPen(foreground);
    painter.drawText(parts.nameRect, Qt::AlignVCenter | Qt::AlignLeft, parts.name);

    if (!parts.detail.isEmpty()) {
        painter.setFont(PromptStyle::font(PromptStyle::TextStyle::caption));
        painter.setPen(softened);
        painter.drawText(parts.detailRect, Qt::AlignVCenter | Qt::AlignLeft, parts.detail);
    }

    if (!parts.badge.isEmpty()) {
        const qreal radius = parts.badge.height() / 2;
        QPainterPath capsule;
        capsule.addRoundedRect(parts.badge, radius, radius);
        painter.fillPath(capsule, PromptStyle::badgeFill(palette(), selected));
        painter.setFont(PromptStyle::font(PromptStyle::TextStyle::caption2, QFont::DemiBold));
        painter.setPen(foreground);
        painter.drawText(parts.badge, Qt::AlignCenter, suggestedText(model_));
    }
}

QString ProfileRow::accessibleText() const {
    const BrowserProfile& profile = model_.profiles().at(index_);
    QStringList parts{profile.name};
    if (const QString browser = model_.browserName(profile.browserID); !browser.isEmpty())
        parts.append(browser);
    if (model_.suggested() && *model_.suggested() == profile) {
        switch (model_.suggestionReason()) {
        case SuggestionReason::rule:
            parts.append(u"suggested: rule"_s);
            break;
        case SuggestionReason::account:
            parts.append(u"suggested: account "_s + profile.detail.value_or(QString()));
            break;
        case SuggestionReason::windowTitle:
            parts.append(u"suggested: window title"_s);
            break;
        case SuggestionReason::earlierChoice:
            parts.append(u"suggested: earlier choice"_s);
            break;
        }
    }
    return parts.join(u", "_s);
}

QString ProfileRow::accessibleDetail() const {
    QStringList parts;
    if (const auto detail = model_.details().constFind(model_.profiles().at(index_).id());
        detail != model_.details().constEnd())
        parts.append(*detail);
    if (index_ < 9)
        parts.append(u"key "_s + PromptModel::keyLabel(index_));
    return parts.join(u", "_s);
}

bool ProfileRow::event(QEvent* event) {
    // Qt reports the pointer over the row with each of these, also where the pointer stood
    // still and the row came to it.
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::MouseMove:
        if (pointed_) {
            const bool entered =
                event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter;
            pointed_(index_, static_cast<QSinglePointEvent*>(event)->globalPosition(), entered);
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// A QWidget ignores presses by default and passes them to its parent; accepting this one makes the
// matching release come to this row.
void ProfileRow::mousePressEvent(QMouseEvent* event) { event->accept(); }

// A press dragged off the row and released elsewhere chooses nothing, and an empty callback is
// allowed.
void ProfileRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked_)
        clicked_(index_);
}

} // namespace corvane
