#include "app/prompt/PromptController.h"

#include "app/prompt/PromptModel.h"
#include "app/prompt/PromptPanel.h"
#include "app/prompt/PromptView.h"
#include "app/prompt/ShortcutKey.h"
#include "platform/EventState.h"
#include "platform/KeyboardLayout.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

// The event's modifiers (Alt is Option, Control is Command). For the press or release of a
// modifier key itself, the state after the event counts.
Modifiers flagsOf(const QKeyEvent& event) {
    Qt::KeyboardModifiers modifiers = event.modifiers();
    const auto adjust = [&](int key, Qt::KeyboardModifier modifier) {
        if (event.key() == key)
            modifiers.setFlag(modifier, event.type() == QEvent::KeyPress);
    };
    adjust(Qt::Key_Alt, Qt::AltModifier);
    adjust(Qt::Key_Control, Qt::ControlModifier);
    adjust(Qt::Key_Shift, Qt::ShiftModifier);
    Modifiers flags;
    flags.setFlag(Modifier::shift, modifiers.testFlag(Qt::ShiftModifier));
    flags.setFlag(Modifier::option, modifiers.testFlag(Qt::AltModifier));
    flags.setFlag(Modifier::command, modifiers.testFlag(Qt::ControlModifier));
    return flags;
}

// Where the platform cannot tell the key's position, the few keys matched by position are
// known from Qt's key.
std::optional<KeyPosition> fallbackPosition(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
        return KeyPosition::returnKey;
    case Qt::Key_Enter:
        return KeyPosition::enter;
    case Qt::Key_Escape:
        return KeyPosition::escape;
    case Qt::Key_Down:
        return KeyPosition::down;
    case Qt::Key_Up:
        return KeyPosition::up;
    default:
        return std::nullopt;
    }
}

// The characters the key types without Control or Alt: X11 reports Control+C as a control
// character, so fall back to the key itself.
QString charactersIgnoringModifiers(const QKeyEvent& event) {
    const QString text = event.text();
    if (!text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); }))
        return text;
    const int key = event.key();
    if (key >= Qt::Key_Space && key < Qt::Key_Escape) {
        const char32_t codePoint = char32_t(key);
        return QString::fromUcs4(&codePoint, 1).toLower();
    }
    return {};
}

} // namespace

struct PromptController::Awaiter {
    PromptController& controller;
    bool await_ready() const noexcept { return controller.result_.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { controller.continuation_ = handle; }
    std::optional<Choice> await_resume() {
        std::optional<Choice> choice = std::move(*controller.result_);
        controller.result_.reset();
        return choice;
    }
};

PromptController::PromptController(EventState& events, KeyboardLayout& keyboard,
                                   const DesktopConventions& conventions, bool translucentWindows,
                                   QObject* parent)
    : QObject(parent), events_(events), keyboard_(keyboard), conventions_(conventions),
      translucentWindows_(translucentWindows) {}

PromptController::~PromptController() {
    if (panel_) {
        panel_->removeEventFilter(this);
        delete panel_;
    }
}

QCoro::Task<std::optional<Choice>> PromptController::ask(PromptModel& model) {
    pending_ = true;
    result_.reset();
    lastRelease_.clear();
    present(model);
    co_return co_await Awaiter{*this};
}

void PromptController::present(PromptModel& model) {
    model_ = &model;
    PromptView::Actions actions;
    QPointer<PromptController> self(this);
    actions.choose = [self](int row, bool newWindow, bool privateWindow) {
        if (self)
            self->choose(row, newWindow, privateWindow);
    };
    actions.cancel = [self] {
        if (self)
            self->finish(std::nullopt);
    };
    actions.modifierFlags = [this] { return events_.modifierFlags(); };
    auto* view = new PromptView(model, std::move(actions), translucentWindows_, conventions_);
    if (panel_) {
        panel_->setContent(view);
    } else {
        panel_ = new PromptPanel(view, translucentWindows_);
        panel_->installEventFilter(this);
    }
    PromptPanel* panel = panel_;
    // Read once: it places the card, and the card's rows know it as no move of the pointer.
    const QPointF pointer = events_.pointerLocation();
    view->setPointerAtRest(pointer);
    positionPanel(*panel, pointer);
    monitoring_ = true;
    panel->show();
    panel->raise();
    if (QWindow* window = panel->windowHandle())
        activation_->activate(*window, model.activationToken());
    else
        panel->activateWindow();
    panel->setFocus(Qt::ActiveWindowFocusReason);
}

void PromptController::positionPanel(PromptPanel& panel, QPointF pointer) const {
    const QList<Screen> screens = events_.screens();
    std::optional<Screen> screen;
    for (const Screen& candidate : screens) {
        // The maximum edges count as outside, as in a half-open rectangle.
        const QRectF f = candidate.frame;
        if (pointer.x() >= f.left() && pointer.x() < f.left() + f.width() && pointer.y() >= f.top() &&
            pointer.y() < f.top() + f.height()) {
            screen = candidate;
            break;
        }
    }
    if (!screen)
        screen = events_.mainScreen();
    if (!screen) {
        if (const QScreen* primary = QGuiApplication::primaryScreen())
            panel.move(primary->availableGeometry().center() - panel.rect().center());
        return;
    }
    // Centred across, with the panel's centre at 62% of the visible height from the bottom
    // (Qt's y grows downwards, so 38% from the top).
    const QRectF visible = screen->visibleFrame;
    // Many profiles on a short screen: the list scrolls, so that the whole card fits.
    if (auto* view = qobject_cast<PromptView*>(panel.content())) {
        view->fitHeight(int(visible.height()));
        panel.fitToContent();
    }
    const QSizeF size = panel.size();
    const qreal x = visible.center().x() - 0.5 * size.width();
    qreal y = visible.top() + 0.38 * visible.height() - 0.5 * size.height();
    // A tall card is moved up or down as far as it must to stay on the screen, its top first:
    // the link and the profiles' first rows are what the user reads.
    y = std::max(visible.top(), std::min(y, visible.top() + visible.height() - size.height()));
    panel.move(qRound(x), qRound(y));
}

bool PromptController::handleKey(QKeyEvent* event) {
    if (!model_)
        return false;
    const Modifiers flags = flagsOf(*event);
    model_->setOptionHeld(flags.testFlag(Modifier::option));
    if (isModifierKey(event->key()))
        return false;
    const quint32 physical = event->nativeScanCode() ? event->nativeScanCode() : quint32(event->key());
    if (event->type() == QEvent::KeyRelease) {
        lastRelease_.insert(physical, event->timestamp());
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const bool effectiveNewWindow = model_->effectiveNewWindow();
    // Command (Ctrl here) with a digit or Return opens the profile in a private window. Never
    // Shift: AZERTY and Czech layouts type their digits with it.
    const bool privateWindow = flags.testFlag(Modifier::command);
    // A key held down since before the prompt appeared (or held a moment too long) repeats;
    // only a fresh press answers or ticks a box. Held arrows still move the selection. Qt marks
    // a repeat by the release and press that come together at one time; on a busy machine the
    // two arrive apart and neither is marked, so the times themselves decide too.
    const auto released = lastRelease_.constFind(physical);
    const bool repeatHalf = released != lastRelease_.constEnd() && event->timestamp() != 0 &&
                            *released == event->timestamp();
    const bool fresh = !event->isAutoRepeat() && !repeatHalf;

    std::optional<KeyPosition> position = keyboard_.keyPosition(event->nativeScanCode());
    if (!position)
        position = fallbackPosition(*event);
    switch (position.value_or(KeyPosition::digit0)) {
    case KeyPosition::returnKey:
    case KeyPosition::enter:
        if (fresh)
            choose(model_->selection(), effectiveNewWindow, privateWindow);
        return true;
    case KeyPosition::escape:
        if (fresh)
            finish(std::nullopt);
        return true;
    case KeyPosition::down:
        model_->setSelection(std::min(int(model_->profiles().size()) - 1, model_->selection() + 1));
        return true;
    case KeyPosition::up:
        model_->setSelection(std::max(0, model_->selection() - 1));
        return true;
    default:
        break;
    }

    const QString characters = charactersIgnoringModifiers(*event);
    if (characters.isEmpty())
        return false;
    const ShortcutKey key{characters, position, keyboard_.isLatin()};

    if (const auto digit = key.digit(); digit && *digit <= model_->profiles().size()) {
        if (fresh)
            choose(*digit - 1, effectiveNewWindow, privateWindow);
        return true;
    }
    if (flags.testFlag(Modifier::command)) {
        if (key.letter() == u'c') {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(model_->linkToOpen());
            model_->noteCopied();
            return true;
        }
        return false; // every other Command combination goes on to the menus
    }
    const auto letter = key.letter();
    if (letter == u'o' && model_->cameAs()) {
        // The link as it came: shown in place of the one that will open, and copied.
        if (fresh) {
            model_->setShowsOriginal(!model_->showsOriginal());
            if (model_->showsOriginal()) {
                QClipboard* clipboard = QGuiApplication::clipboard();
                clipboard->clear();
                clipboard->setText(*model_->cameAs());
                model_->noteCopied();
            }
        }
        return true;
    }
    if (letter == u'n') {
        if (fresh)
            model_->setNewWindow(!model_->newWindow());
        return true;
    }
    if (letter == u'a') {
        if (fresh)
            model_->setAlways(!model_->always());
        return true;
    }
    if (letter == u'l' && model_->appPinOffer()) {
        if (fresh)
            model_->setAlwaysFromApp(!model_->alwaysFromApp());
        return true;
    }
    return false;
}

void PromptController::choose(int row, bool newWindow, bool privateWindow) {
    if (!model_ || choosing_)
        return;
    auto choice = model_->choice(row, newWindow, privateWindow);
    if (!choice)
        return;
    QWindow* window = panel_ ? panel_->windowHandle() : nullptr;
    if (!window) {
        finish(std::move(choice));
        return;
    }
    // The browser may take the focus by a token the prompt asks for now, while the user's
    // answer is its last input: the token the link came with was spent on the prompt.
    choosing_ = true;
    monitoring_ = false;
    QPointer<PromptController> self(this);
    activation_->requestToken(*window, [self, choice = std::move(*choice)](QString token) mutable {
        if (!self)
            return;
        self->choosing_ = false;
        choice.activationToken = std::move(token);
        self->finish(std::move(choice));
    });
}

void PromptController::finish(std::optional<Choice> choice) {
    if (!pending_)
        return; // the teardown's own close, or a second answer: already finished
    pending_ = false;
    const std::coroutine_handle<> continuation = std::exchange(continuation_, {});
    monitoring_ = false;
    if (PromptPanel* panel = panel_) {
        // Hidden and kept, for the next prompt to show at once; its view, which knows the
        // model that goes now, goes with it.
        panel->removeEventFilter(this); // hiding it must not report back here
        panel->hide();
        panel->setContent(nullptr);
        panel->installEventFilter(this);
    }
    panelWasKey_ = false;
    model_ = nullptr;
    result_ = std::move(choice);
    if (continuation) {
        // Resume once the event that ended the prompt has been handled.
        QMetaObject::invokeMethod(this, [continuation] { continuation.resume(); }, Qt::QueuedConnection);
    }
}

void PromptController::windowDidBecomeKey() { panelWasKey_ = true; }

void PromptController::windowDidResignKey() {
    if (panelWasKey_ && !choosing_)
        finish(std::nullopt);
}

bool PromptController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != panel_)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return monitoring_ && handleKey(static_cast<QKeyEvent*>(event));
    case QEvent::WindowActivate:
        windowDidBecomeKey();
        // The selected row has the focus for a screen reader from the moment the card has it.
        if (auto* view = qobject_cast<PromptView*>(panel_->content()))
            view->announceSelection();
        return false;
    case QEvent::WindowDeactivate:
        windowDidResignKey();
        return false;
    case QEvent::Close:
        if (!choosing_)
            finish(std::nullopt);
        return false;
    default:
        return false;
    }
}

} // namespace corvane
