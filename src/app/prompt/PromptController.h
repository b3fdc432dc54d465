#pragma once

#include "app/prompt/Choice.h"
#include "app/prompt/PromptPanel.h"
#include "app/prompt/Prompter.h"
#include "platform/DesktopConventions.h"
#include "platform/WindowActivation.h"

#include <QObject>
#include <QHash>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <optional>

class QKeyEvent;

namespace corvane {

class EventState;
class KeyboardLayout;
class PromptModel;

// Shows one prompt at a time and completes with the user's choice, or with nothing when the
// prompt is cancelled (Escape, Cancel, a click elsewhere, the panel closed).
class PromptController final : public QObject, public Prompter {
    Q_OBJECT
public:
    // The desktop's conventions name the keys in the prompt's hints.
    PromptController(EventState& events, KeyboardLayout& keyboard,
                     const DesktopConventions& conventions, bool translucentWindows = true,
                     QObject* parent = nullptr);
    ~PromptController() override;

    // How the prompt takes the focus and asks a token for the browser; by default it asks the
    // window system for the focus and gets no token.
    void setWindowActivation(WindowActivation& activation) { activation_ = &activation; }

    // Shows the prompt for `model` (kept alive by the caller until this completes).
    QCoro::Task<std::optional<Choice>> ask(PromptModel& model) override;

    // What one key or modifier event does; true when the prompt used it up.
    bool handleKey(QKeyEvent* event);
    void choose(int row, bool newWindow, bool privateWindow = false);
    void finish(std::optional<Choice> choice);

    bool isOpen() const { return pending_; }
    // The prompt's window: shown while a prompt is open, hidden and kept between prompts.
    PromptPanel* panel() const { return panel_; }
    PromptModel* model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Awaiter;

    void present(PromptModel& model);
    void positionPanel(PromptPanel& panel, QPointF pointer) const;
    void windowDidBecomeKey();
    void windowDidResignKey();

    EventState& events_;
    KeyboardLayout& keyboard_;
    const DesktopConventions& conventions_;
    bool translucentWindows_;
    QPointer<PromptPanel> panel_;
    PromptModel* model_ = nullptr;
    bool monitoring_ = false;
    bool pending_ = false;
    bool panelWasKey_ = false;
    // Chosen, and waiting for the browser's token: the prompt neither takes keys nor cancels.
    bool choosing_ = false;
    WindowActivation plainActivation_;
    WindowActivation* activation_ = &plainActivation_;
    // The last release of each key (by scan code) while this prompt is open, by the event's
    // time: a press at the same time is the other half of a held key's repeat.
    QHash<quint32, ulong> lastRelease_;
    std::optional<std::optional<Choice>> result_;
    std::coroutine_handle<> continuation_;
};

} // namespace corvane
