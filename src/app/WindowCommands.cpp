#include "app/WindowCommands.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// The desktop's keys for a command, and Ctrl with `key` among them: a desktop's theme may give
// none (Quit has none in Windows-like schemes) or others besides.
QList<QKeySequence> keys(std::optional<QKeySequence::StandardKey> standard, Qt::Key key) {
    QList<QKeySequence> bindings = standard ? QKeySequence::keyBindings(*standard) : QList<QKeySequence>{};
    const QKeySequence withCtrl(QKeyCombination(Qt::ControlModifier, key));
    if (!bindings.contains(withCtrl))
        bindings.prepend(withCtrl);
    return bindings;
}

QAction* command(QObject* parent, const QString& text, QList<QKeySequence> shortcuts, std::function<void()> run) {
    auto* action = new QAction(text, parent);
    action->setShortcuts(shortcuts);
    // Inside the window it is attached to, whichever of its widgets has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, action, [run = std::move(run)] {
        if (run)
            run();
    });
    return action;
}

} // namespace

WindowCommands::WindowCommands(std::function<void()> showSettings, std::function<void()> quit, QObject* parent)
    : QObject(parent),
      settings_(command(this, u"Settings…"_s, keys(QKeySequence::Preferences, Qt::Key_Comma), std::move(showSettings))),
      hide_(command(this, u"Hide Corvane"_s, keys(std::nullopt, Qt::Key_H),
                    [] {
                        if (QWidget* window = QApplication::activeWindow())
                            window->hide();
                    })),
      quit_(command(this, u"Quit Corvane"_s, keys(QKeySequence::Quit, Qt::Key_Q), std::move(quit))),
      close_(command(this, u"Close"_s, keys(QKeySequence::Close, Qt::Key_W), [] {
          if (QWidget* window = QApplication::activeWindow())
              window->close();
      })) {}

void WindowCommands::attachTo(QWidget* window) const {
    for (QAction* action : {settings_, hide_, quit_, close_}) {
        if (!window->actions().contains(action))
            window->addAction(action);
    }
}

} // namespace corvane
