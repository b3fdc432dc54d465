#include "app/welcome/WelcomeView.h"

#include "app/welcome/WelcomeModel.h"
#include "platform/AppIcon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// The column's width inside its margins, and the text beside a symbol.
constexpr int columnWidth = WelcomeView::width - 2 * 32;
constexpr int besideSymbol = columnWidth - 32 - 12;

// Wrapped text asks for the height it needs at the width it will have, so nothing is cut.
void fitHeight(QLabel* label, int width) {
    label->setFixedSize(width, label->heightForWidth(width));
}

QLabel* textLabel(const QString& text, QWidget* parent, qreal scale = 1.0, bool bold = false,
                  bool dimmed = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
    if (dimmed)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* symbol(const QString& themeName, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(QIcon::fromTheme(themeName).pixmap(size, size));
    label->setFixedWidth(size + 4);
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return label;
}

// One information row: a symbol beside a headline and its explanation.
QWidget* infoRow(const QString& themeName, const QString& headline, const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(symbol(themeName, 28, row), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(3);
    for (QLabel* label : {textLabel(headline, row, 1.0, true), textLabel(text, row, 1.0, false, true)}) {
        fitHeight(label, besideSymbol);
        column->addWidget(label);
    }
    layout->addLayout(column, 1);
    return row;
}

} // namespace

WelcomeView::WelcomeView(WelcomeModel& model, const WelcomeTexts& texts, Actions actions, QWidget* parent)
    : QWidget(parent), model_(model), texts_(texts), actions_(std::move(actions)) {
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(20);

    auto* icon = new QLabel(this);
    const QIcon appIcon = QApplication::windowIcon().isNull() ? QIcon(appIconResource())
                                                              : QApplication::windowIcon();
    icon->setPixmap(appIcon.pixmap(128, 128));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    QLabel* title = textLabel(u"Welcome to Corvane"_s, this, 1.8, true);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* subtitle = textLabel(texts.subtitle, this, 1.15, false, true);
    subtitle->setAlignment(Qt::AlignCenter);
    fitHeight(subtitle, columnWidth);
    column->addWidget(subtitle);

    column->addWidget(infoRow(u"preferences-desktop-accessibility"_s, texts.whyHeadline, texts.whyText, this));
    column->addWidget(infoRow(u"security-high"_s, texts.privacyHeadline, texts.privacyText, this));

    auto* statusRow = new QHBoxLayout();
    statusIcon_ = symbol(u"emblem-default"_s, 22, this);
    statusRow->addWidget(statusIcon_, 0, Qt::AlignTop);
    status_ = textLabel(QString(), this);
    status_->setObjectName(u"status"_s);
    statusRow->addWidget(status_, 1);
    column->addLayout(statusRow);

    buttonRow_ = new QHBoxLayout();
    buttonRow_->setSpacing(12);
    buttonRow_->addStretch(1);
    column->addLayout(buttonRow_);

    connect(&model_, &WelcomeModel::stepChanged, this, &WelcomeView::showStep);
    showStep();
}

QString WelcomeView::statusText() const { return status_->text(); }

QPushButton* WelcomeView::addButton(const QString& text, std::function<void()> action, bool main) {
    auto* button = new QPushButton(text, this);
    button->setMinimumHeight(32);
    button->setDefault(main);
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    buttonRow_->addWidget(button);
    buttons_.append(button);
    return button;
}

QPushButton* WelcomeView::addNotNow() {
    QPushButton* button = addButton(u"Not Now"_s, actions_.close, false);
    button->setToolTip(texts_.notNowHelp);
    return button;
}

void WelcomeView::showStep() {
    for (QPushButton* button : std::as_const(buttons_)) {
        buttonRow_->removeWidget(button);
        // Later: the click that changed the step may still be running in this button.
        button->hide();
        button->deleteLater();
    }
    buttons_.clear();
    main_ = dismiss_ = nullptr;

    const bool canAsk = !texts_.openSettingsButton.isEmpty();
    const WelcomeStep step = model_.step();
    statusIcon_->setVisible(step == WelcomeStep::granted);
    const auto fitStatus = qScopeGuard([this, step] {
        fitHeight(status_, step == WelcomeStep::granted ? besideSymbol : columnWidth);
    });
    switch (step) {
    case WelcomeStep::explain:
        status_->setText(texts_.explainStatus);
        if (canAsk) {
            dismiss_ = addNotNow();
            main_ = addButton(u"Continue"_s, actions_.ask, true);
        } else {
            // Nothing to ask for on this desktop: the window only explains.
            main_ = dismiss_ = addButton(u"Done"_s, actions_.close, true);
        }
        break;
    case WelcomeStep::waiting:
        status_->setText(texts_.waitingStatus);
        dismiss_ = addNotNow();
        main_ = addButton(texts_.openSettingsButton, actions_.openSettings, true);
        break;
    case WelcomeStep::granted:
        status_->setText(texts_.grantedStatus);
        main_ = dismiss_ = addButton(u"Done"_s, actions_.close, true);
        break;
    }
    // The keyboard goes to the button drawn as the default: the old step's buttons, hidden
    // until they go, would otherwise keep it, and Return would press a button no longer shown.
    if (main_)
        main_->setFocus(Qt::OtherFocusReason);
}

void WelcomeView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && main_) {
        main_->click();
        return;
    }
    if (event->key() == Qt::Key_Escape && dismiss_) {
        dismiss_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace corvane
