#include "app/prompt/PromptPanel.h"

#include "app/prompt/PromptView.h"

#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace corvane {

PromptPanel::PromptPanel(QWidget* content, bool translucent)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::NoDropShadowWindowHint),
      translucent_(translucent) {
    // An alpha channel only where a compositor blends it. Elsewhere the X server would redirect
    // the window into a pixmap of its own and copy it to the screen at every change (the first
    // at mapping, in the prompt's way), where the window is cut to the card's shape anyway.
    if (translucent_)
        setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // The panel itself holds the keyboard focus; no control inside takes it.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setContent(content);
}

void PromptPanel::setContent(QWidget* content) {
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    if (!content_)
        return;
    layout()->addWidget(content_);
    fitToContent();
}

void PromptPanel::fitToContent() {
    adjustSize();
    setFixedSize(sizeHint());
    if (!translucent_) {
        // Without a compositor the transparent margin would show as a black frame: cut the
        // window to the card's own shape instead.
        if (auto* view = qobject_cast<PromptView*>(content_)) {
            view->resize(size());
            setMask(QRegion(view->cardShape().toFillPolygon().toPolygon()));
        }
    }
}

} // namespace corvane
