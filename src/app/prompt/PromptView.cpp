#include "app/prompt/PromptView.h"

#include "app/prompt/ElidedCheckBox.h"
#include "app/prompt/ElidedLabel.h"
#include "app/prompt/KeyCap.h"
#include "app/prompt/LiteralText.h"
#include "app/prompt/PanelShadow.h"
#include "app/prompt/ProfileRow.h"
#include "app/prompt/PromptAccessibility.h"
#include "app/prompt/PromptModel.h"
#include "app/prompt/PromptStyle.h"

#include "platform/EventState.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

using PromptStyle::TextStyle;

void keepKeysForThePrompt(QCheckBox* box) {
    box->setFocusPolicy(Qt::NoFocus); // keys belong to the prompt, not to a control
    box->setFont(PromptStyle::font(TextStyle::body));
}

// Moves the box into a new row widget beside its key cap and returns the row, which the caller
// must add to a layout. The row owns both, so hiding or dimming it affects them together.
QWidget* labelled(QCheckBox* box, const QString& key, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    box->setParent(row);
    layout->addWidget(box);
    layout->addWidget(new KeyCap(key, row));
    layout->addStretch(1);
    return row;
}

// The text as it is where it fits `room`; else broken at the last space that lets the first
// line fit, the second shortened at its end only if it must.
QString twoLines(const QString& text, const QFontMetrics& metrics, int room) {
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    // Walks back one space at a time until the text before it fits. With room for ten characters
    // of equal width, "open links from Mail" is tried at the space after "from" (15 characters),
    // then after "links" (10), which fits, leaving "from Mail" for the second line.
    qsizetype cut = text.lastIndexOf(u' ');
    // Testing cut > 0 also keeps the next search start at 0 or more; a start of -1 would mean the
    // last character and begin the walk again.
    while (cut > 0 && metrics.horizontalAdvance(text.left(cut)) > room)
        cut = text.lastIndexOf(u' ', cut - 1);
    // No usable space was found, or the first word alone is too wide, so the text stays on one
    // line and is shortened.
    if (cut <= 0)
        return metrics.elidedText(text, Qt::ElideRight, room);
    // The space at the cut is dropped, as the line break takes its place.
    return text.left(cut) + u'\n' + metrics.elidedText(text.mid(cut + 1), Qt::ElideRight, room);
}

// Alt+click flips "new window" wherever the window manager lets it through. Where it keeps it
// for moving windows, the key the user holds to bring up the prompt (one it lets through) does
// it on a click too, unless that is Shift or Ctrl, whose click opens a private window.
std::optional<ModifierChoice> clickFlipKey(const DesktopConventions& conventions,
                                           const std::optional<QString>& chosen) {
    const auto letsAltThrough =
        std::any_of(conventions.promptModifiers.cbegin(), conventions.promptModifiers.cend(),
                    [](const ModifierChoice& choice) { return choice.key == Modifier::option; });
    const ModifierChoice& key = conventions.promptModifier(chosen);
    if (letsAltThrough || key.key == Modifier::option || key.key == Modifier::shift ||
        key.key == Modifier::command)
        return std::nullopt;
    return key;
}

// Less than a pixel apart: no move, as coordinates scaled to a fractional factor round.
bool samePlace(QPointF a, QPointF b) {
    return std::abs(a.x() - b.x()) < 1 && std::abs(a.y() - b.y()) < 1;
}

} // namespace

PromptView::PromptView(PromptModel& model, Actions actions, bool translucent,
                       const DesktopConventions& conventions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)), translucent_(translucent),
      clickFlipKey_(clickFlipKey(conventions, model.promptModifier())) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);

    auto* card = new QVBoxLayout(this);
    card->setSpacing(14);
    card->setContentsMargins(PromptStyle::margin + 12, PromptStyle::margin + 12,
                             PromptStyle::margin + 12, PromptStyle::margin + 12);
    card->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = makeHeader();
    header->setFixedWidth(PromptStyle::contentWidth);
    card->addWidget(header);

    // The rows scroll inside the card where the screen is too short for all of them (many
    // profiles on a small screen): the header, the check boxes and Cancel stay in view.
    list_ = new QScrollArea(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setWidgetResizable(true);
    list_->viewport()->setAutoFillBackground(false);
    list_->setFixedWidth(PromptStyle::contentWidth);
    installPromptAccessibility();
    auto* rowsBox = new QWidget(list_->viewport());
    rowsBox->setObjectName(u"profileList"_s);
    rowsBox->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(rowsBox);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    for (int i = 0; i < model_.profiles().size(); ++i) {
        auto* row = new ProfileRow(
            model_, i, [this](int index) { rowClicked(index); },
            [this](int index, QPointF global, bool entered) { rowPointed(index, global, entered); },
            rowsBox);
        rows_.append(row);
        list->addWidget(row);
    }
    list_->setWidget(rowsBox);
    rowsHeight_ = rowsBox->sizeHint().height();
    list_->setFixedHeight(rowsHeight_);
    list_->viewport()->installEventFilter(this);
    card->addWidget(list_);
    connect(&model_, &PromptModel::selectionChanged, this, &PromptView::showSelectedRow);
    auto* boxes = makeCheckBoxes();
    boxes->setFixedWidth(PromptStyle::contentWidth);
    card->addWidget(boxes);
    card->addWidget(makeFooter(conventions));
    softenTexts();
}

void PromptView::softenTexts() {
    for (QWidget* widget : std::as_const(softened_)) {
        QPalette softened = palette();
        softened.setColor(QPalette::WindowText, PromptStyle::secondary(softened));
        widget->setPalette(softened);
    }
}

void PromptView::changeEvent(QEvent* event) {
    // A theme changed while the prompt is up (dark at dusk, high contrast turned on).
    if (event->type() == QEvent::PaletteChange)
        softenTexts();
    QWidget::changeEvent(event);
}

QWidget* PromptView::makeHeader() {
    auto* header = new QWidget(this);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->setSpacing(12);
    if (!model_.sourceIcon().isNull()) {
        auto* icon = new QLabel(header);
        icon->setPixmap(model_.sourceIcon().pixmap(QSize(36, 36), devicePixelRatioF()));
        icon->setFixedSize(36, 36);
        icon->setToolTip(LiteralText::forToolTip(model_.sourceDescription()));
        layout->addWidget(icon);
    }
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    // A host or a link keeps its end in view: that part names the site.
    title_ = new ElidedLabel(model_.siteLabel(), PromptStyle::font(TextStyle::title3, QFont::DemiBold),
                             Qt::ElideMiddle, header);
    texts->addWidget(title_);
    // The link the prompt is for (unwrapped, trackers taken off); O puts the link as it came here
    // instead, for a look.
    link_ = new ElidedLabel(model_.url().absoluteString(), PromptStyle::font(TextStyle::callout),
                            Qt::ElideMiddle, header);
    link_->setObjectName(u"link"_s);
    softened_.append(link_);
    texts->addWidget(link_);
    layout->addLayout(texts, 1);

    // Beside the title: where this link stands among those waiting, and a moment's word that
    // Ctrl+C copied it.
    auto* notes = new QVBoxLayout();
    notes->setSpacing(1);
    position_ = new QLabel(header);
    position_->setObjectName(u"position"_s);
    position_->setFont(PromptStyle::font(TextStyle::caption, QFont::DemiBold));
    copied_ = new QLabel(u"Original copied"_s, header); // the longer text sizes the label

    copied_->setObjectName(u"copied"_s);
    copied_->setFont(PromptStyle::font(TextStyle::caption));
    softened_.append(copied_);
    copied_->hide();
    notes->addWidget(position_, 0, Qt::AlignRight);
    // A link that came changed says how, and a wrapped one whether it opens through its
    // redirector; the link as it came is its tool tip.
    const bool unwrapped = !model_.redirector().isEmpty();
    const QString how = !unwrapped                        ? u"Trackers removed"_s
                        : model_.opensThroughRedirector() ? u"Opens through its redirector"_s
                                                          : u"Unwrapped"_s;
    QLabel* changed = nullptr;
    if (model_.cameAs()) {
        changed = new QLabel(how, header);
        changed->setObjectName(unwrapped ? u"unwrapped"_s : u"trackersRemoved"_s);
        changed->setTextFormat(Qt::PlainText);
        changed->setFont(PromptStyle::font(TextStyle::caption));
        softened_.append(changed);
        changed->setToolTip(LiteralText::forToolTip(
            unwrapped ? u"Came through %1 as\n%2"_s.arg(model_.redirector(), *model_.cameAs())
                      : u"Came as\n%1"_s.arg(*model_.cameAs())));
        notes->addWidget(changed, 0, Qt::AlignRight);
    }
    notes->addWidget(copied_, 0, Qt::AlignRight);
    notes->addStretch(1);
    layout->addLayout(notes);
    const auto showPosition = [this] {
        position_->setText(u"1 of %1"_s.arg(model_.waiting() + 1));
        position_->setVisible(model_.waiting() > 0);
    };
    showPosition();
    connect(&model_, &PromptModel::waitingChanged, this, showPosition);
    copiedTimer_.setSingleShot(true);
    copiedTimer_.setInterval(1500);
    connect(&copiedTimer_, &QTimer::timeout, copied_, &QWidget::hide);
    connect(&model_, &PromptModel::copied, this, [this] {
        copied_->setText(model_.showsOriginal() ? u"Original copied"_s : u"Link copied"_s);
        copied_->show();
        copiedTimer_.start();
    });
    connect(&model_, &PromptModel::showsOriginalChanged, this, [this, changed, how] {
        const bool original = model_.showsOriginal();
        link_->setText(original ? model_.cameAs().value_or(QString()) : model_.url().absoluteString());
        if (changed)
            changed->setText(original ? u"Original"_s : how);
    });
    return header;
}

QWidget* PromptView::makeCheckBoxes() {
    auto* boxes = new QWidget(this);
    auto* layout = new QVBoxLayout(boxes);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(6);

    newWindowBox_ = new QCheckBox(u"Open in a new window"_s, boxes);
    newWindowBox_->setAccessibleDescription(u"key N"_s);
    keepKeysForThePrompt(newWindowBox_);
    layout->addWidget(labelled(newWindowBox_, u"N"_s, boxes));
    // The site shortens in the middle, as in the title; the sentence around it stays whole.
    alwaysBox_ = new ElidedCheckBox(u"Always open "_s, model_.siteLabel(), u" without asking"_s,
                                    Qt::ElideMiddle, boxes);
    alwaysBox_->setAccessibleDescription(u"key A"_s);
    keepKeysForThePrompt(alwaysBox_);
    layout->addWidget(labelled(alwaysBox_, u"A"_s, boxes));

    newWindowBox_->setChecked(model_.newWindow());
    connect(newWindowBox_, &QCheckBox::toggled, &model_, &PromptModel::setNewWindow);
    connect(&model_, &PromptModel::newWindowChanged, this, [this] { newWindowBox_->setChecked(model_.newWindow()); });
    alwaysBox_->setChecked(model_.always());
    connect(alwaysBox_, &QCheckBox::toggled, &model_, &PromptModel::setAlways);
    connect(&model_, &PromptModel::alwaysChanged, this, [this] { alwaysBox_->setChecked(model_.always()); });

    if (const auto& offer = model_.appPinOffer()) {
        const QString sentence = u"Always open "_s + offer->profileName + u" links from "_s +
                                 offer->appName + u" without asking"_s;
        alwaysFromAppBox_ = new QCheckBox(boxes);
        keepKeysForThePrompt(alwaysFromAppBox_);
        // Too long for one line, the sentence takes two rather than losing its end.
        const QStyle* style = alwaysFromAppBox_->style();
        const int room = PromptStyle::contentWidth - 12 - 6 - KeyCap::sizeFor(u"L"_s).width() -
                         style->pixelMetric(QStyle::PM_IndicatorWidth) -
                         style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) - 4;
        const QString lines = twoLines(sentence, alwaysFromAppBox_->fontMetrics(), room);
        alwaysFromAppBox_->setText(LiteralText::forButton(lines));
        alwaysFromAppBox_->setAccessibleName(sentence);
        alwaysFromAppBox_->setAccessibleDescription(u"key L"_s);
        if (lines != sentence)
            alwaysFromAppBox_->setToolTip(LiteralText::forToolTip(sentence));
        alwaysFromAppRow_ = labelled(alwaysFromAppBox_, u"L"_s, boxes);
        offerOpacity_ = new QGraphicsOpacityEffect(alwaysFromAppRow_);
        alwaysFromAppRow_->setGraphicsEffect(offerOpacity_);
        layout->addWidget(alwaysFromAppRow_);
        alwaysFromAppBox_->setChecked(model_.alwaysFromApp());
        connect(alwaysFromAppBox_, &QCheckBox::toggled, &model_, &PromptModel::setAlwaysFromApp);
        connect(&model_, &PromptModel::alwaysFromAppChanged, this,
                [this] { alwaysFromAppBox_->setChecked(model_.alwaysFromApp()); });
        connect(&model_, &PromptModel::selectionChanged, this, &PromptView::refreshOfferOpacity);
        refreshOfferOpacity();
    }
    return boxes;
}

QWidget* PromptView::makeFooter(const DesktopConventions& conventions) {
    auto* footer = new QWidget(this);
    footer->setFont(PromptStyle::font(TextStyle::caption));
    softened_.append(footer);

    // Two lines of hints: how to open, then what else the keys do, with Cancel at the end.
    auto* lines = new QVBoxLayout(footer);
    lines->setContentsMargins(6, 0, 6, 6);
    lines->setSpacing(6);
    auto* opening = new QHBoxLayout();
    opening->setSpacing(12);
    auto* layout = new QHBoxLayout();
    layout->setSpacing(12);
    lines->addLayout(opening);
    lines->addLayout(layout);
    const auto hint = [footer](QStringList keys, const QString& text) {
        auto* group = new QHBoxLayout();
        group->setSpacing(4);
        for (const QString& key : keys)
            group->addWidget(new KeyCap(key, footer));
        auto* label = new QLabel(text, footer);
        label->setFont(PromptStyle::font(TextStyle::caption));
        group->addWidget(label);
        return group;
    };
    opening->addLayout(hint({u"1–9"_s, u"↩"_s}, u"Open"_s));
    // Command (Ctrl here) with a digit or Return: the same keys with it before them.
    opening->addLayout(hint({conventions.commandKeyName, u"1–9"_s, u"↩"_s}, u"Private window"_s));
    opening->addStretch(1);
    if (clickFlipKey_) {
        // Alt flips it with the keys; a click needs the other key here: "Alt or Super-click".
        auto* group = hint({conventions.optionKeyName}, u"or"_s);
        group->addWidget(new KeyCap(clickFlipKey_->name, footer));
        auto* click = new QLabel(u"-click"_s, footer);
        click->setFont(PromptStyle::font(TextStyle::caption));
        group->addWidget(click);
        auto* label = new QLabel(u"Flip new window"_s, footer);
        label->setFont(PromptStyle::font(TextStyle::caption));
        group->addSpacing(4);
        group->addWidget(label);
        layout->addLayout(group);
    } else {
        layout->addLayout(hint({conventions.optionKeyName}, u"Flip new window"_s));
    }
    if (model_.cameAs())
        layout->addLayout(hint({u"O"_s}, u"Original"_s));
    layout->addStretch(1);
    cancelButton_ = new QPushButton(u"Cancel"_s, footer);
    cancelButton_->setFocusPolicy(Qt::NoFocus);
    cancelButton_->setAutoDefault(false);
    cancelButton_->setFont(PromptStyle::font(TextStyle::caption));
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        if (actions_.cancel)
            actions_.cancel();
    });
    layout->addWidget(cancelButton_);
    return footer;
}

void PromptView::refreshOfferOpacity() {
    if (offerOpacity_)
        offerOpacity_->setOpacity(model_.offerMatchesSelection() ? 1.0 : 0.45);
}

qreal PromptView::alwaysFromAppOpacity() const { return offerOpacity_ ? offerOpacity_->opacity() : 1.0; }

void PromptView::rowClicked(int row) {
    const Modifiers held = actions_.modifierFlags ? actions_.modifierFlags() : Modifiers();
    if (actions_.modifierFlags)
        model_.setOptionHeld(held.testFlag(Modifier::option) ||
                             (clickFlipKey_ && held.testFlag(clickFlipKey_->key)));
    // A Command-click (Ctrl here) opens privately, as Command with a digit does; so does a
    // Shift-click, as it always has: a click types nothing, so no layout's digits get in its way.
    const bool privateWindow = held.testFlag(Modifier::command) || held.testFlag(Modifier::shift);
    if (actions_.choose)
        actions_.choose(row, model_.effectiveNewWindow(), privateWindow);
}

void PromptView::rowPointed(int row, QPointF global, bool entered) {
    // The pointer where it was: the card appeared under it, or the list scrolled beneath it.
    // That is no choice of the user's, and the suggestion stays selected.
    const bool still = lastPointer_ && samePlace(*lastPointer_, global);
    lastPointer_ = global;
    if (still)
        return;
    // Coming into a row selects it; so does the first move over the row the card came under,
    // which no entering announces.
    if (entered || !pointerMoved_)
        model_.setSelection(row);
    pointerMoved_ = true;
}

// Shortens or restores the list so that the view comes to the given height where it can. If the
// other parts take 300, the rows 400 and one row 40, a height of 600 gives a list of 300. A height
// of 350 would leave 50, so the list stops at 120 and the view ends up taller than asked.
void PromptView::fitHeight(int height) {
    // The least a list shows is three rows, so that it is plainly a list that scrolls.
    const int others = sizeHint().height() - list_->maximumHeight();
    // Capping by rowsHeight_ keeps the lower limit from passing the upper one, which std::clamp
    // requires; two rows simply show in full.
    const int least = rows_.isEmpty() ? 0 : std::min(rowsHeight_, 3 * rows_.first()->sizeHint().height());
    const int listHeight = std::clamp(height - others, least, rowsHeight_);
    if (listHeight == list_->maximumHeight())
        return;
    list_->setFixedHeight(listHeight);
    // Applies the new layout now instead of at a later event, so a caller can read the view's new
    // size as soon as this returns.
    layout()->activate();
}

bool PromptView::eventFilter(QObject* watched, QEvent* event) {
    // The list learns its height as the window is shown; only then can it scroll to a row.
    if (watched == list_->viewport() && event->type() == QEvent::Resize)
        showSelectedRow();
    // The resize is only observed, not used up, so the scroll area still handles it.
    return QWidget::eventFilter(watched, event);
}

void PromptView::showSelectedRow() {
    const int selection = model_.selection();
    if (selection >= 0 && selection < rows_.size() && list_->maximumHeight() < rowsHeight_)
        list_->ensureWidgetVisible(rows_[selection], 0, 0);
    announceSelection();
}

void PromptView::announceSelection() {
    const int selection = model_.selection();
    if (selection >= 0 && selection < rows_.size())
        corvane::announceSelection(rows_[selection]);
}

// The card's outline in the view's own coordinates: a view 492 wide gives a card from 36 to 456.
// PromptPanel cuts its window to this same shape when there is no translucency, so painting and
// mask agree.
QPainterPath PromptView::cardShape() const {
    QPainterPath shape;
    const QRectF card = QRectF(rect()).adjusted(PromptStyle::margin, PromptStyle::margin,
                                                -PromptStyle::margin, -PromptStyle::margin);
    shape.addRoundedRect(card, PromptStyle::cardRadius, PromptStyle::cardRadius);
    return shape;
}

void PromptView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = cardShape();
    // The shadow goes first so that the card covers its inner part. Without translucency it is
    // left out, as the panel's mask cuts away the margin it would fall on.
    if (translucent_) {
        shadow_.setShape(shape);
        shadow_.paint(painter);
    }
    VisualEffectBackground::paint(painter, shape, palette(), translucent_);
}

void PromptView::mousePressEvent(QMouseEvent* event) {
    // The prompt moves when dragged by any part of its background.
    if (event->button() != Qt::LeftButton)
        return;
    // The window system is asked to carry out the move; when it accepts, no drag state is kept
    // here. Otherwise mouseMoveEvent moves the window itself.
    if (QWindow* handle = window()->windowHandle(); handle && handle->startSystemMove())
        return;
    dragging_ = true;
    // The pointer's distance from the window's corner, kept for the whole drag. Pressed at (500,
    // 300) with the window at (400, 200) it is (100, 100), so a pointer at (520, 310) puts the
    // window at (420, 210).
    dragOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void PromptView::mouseMoveEvent(QMouseEvent* event) {
    // A move without the left button down ends the drag, so the window does not follow the pointer
    // after a release.
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        window()->move(event->globalPosition().toPoint() - dragOffset_);
    else
        dragging_ = false;
}

} // namespace corvane
