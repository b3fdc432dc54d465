#include "app/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// The text-editing commands go to whichever widget has the focus, when it takes them.
void toFocus(const char* slot) {
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot);
}

void hideActiveWindow() {
    if (QWidget* window = QApplication::activeWindow())
        window->hide();
}

void closeActiveWindow() {
    if (QWidget* window = QApplication::activeWindow())
        window->close();
}

} // namespace

MainMenu::MainMenu(Commands commands, QObject* parent)
    : QObject(parent), bar_(std::make_unique<QMenuBar>()) {
    const auto add = [](QMenu* menu, const QString& text, const QString& command, const QKeySequence& key,
                        std::function<void()> run) {
        QAction* action = menu->addAction(text);
        action->setObjectName(command);
        action->setShortcut(key);
        QObject::connect(action, &QAction::triggered, action, [run = std::move(run)] {
            if (run)
                run();
        });
        return action;
    };
    const auto withCtrl = [](Qt::Key key, Qt::KeyboardModifiers more = {}) {
        return QKeySequence(QKeyCombination(Qt::ControlModifier | more, key));
    };

    QMenu* app = bar_->addMenu(u"Corvane"_s);
    add(app, u"About Corvane"_s, u"orderFrontStandardAboutPanel:"_s, {}, commands.about);
    app->addSeparator();
    QAction* settings = add(app, u"Settings…"_s, u"showSettings"_s, withCtrl(Qt::Key_Comma), commands.showSettings);
    app->addSeparator();
    QAction* hide = add(app, u"Hide Corvane"_s, u"hide:"_s, withCtrl(Qt::Key_H), hideActiveWindow);
    add(app, u"Hide Others"_s, u"hideOtherApplications:"_s, withCtrl(Qt::Key_H, Qt::AltModifier), commands.hideOthers);
    add(app, u"Show All"_s, u"unhideAllApplications:"_s, {}, commands.showAll);
    app->addSeparator();
    QAction* quit = add(app, u"Quit Corvane"_s, u"terminate:"_s, withCtrl(Qt::Key_Q), commands.quit);

    QMenu* edit = bar_->addMenu(u"Edit"_s);
    add(edit, u"Undo"_s, u"undo:"_s, withCtrl(Qt::Key_Z), [] { toFocus("undo"); });
    add(edit, u"Redo"_s, u"redo:"_s, withCtrl(Qt::Key_Z, Qt::ShiftModifier), [] { toFocus("redo"); });
    edit->addSeparator();
    add(edit, u"Cut"_s, u"cut:"_s, withCtrl(Qt::Key_X), [] { toFocus("cut"); });
    add(edit, u"Copy"_s, u"copy:"_s, withCtrl(Qt::Key_C), [] { toFocus("copy"); });
    add(edit, u"Paste"_s, u"paste:"_s, withCtrl(Qt::Key_V), [] { toFocus("paste"); });
    add(edit, u"Select All"_s, u"selectAll:"_s, withCtrl(Qt::Key_A), [] { toFocus("selectAll"); });

    QMenu* window = bar_->addMenu(u"Window"_s);
    QAction* close = add(window, u"Close"_s, u"performClose:"_s, withCtrl(Qt::Key_W), closeActiveWindow);

    windowCommands_ = {settings, hide, quit, close};
}

MainMenu::~MainMenu() = default;

QAction* MainMenu::action(const QString& command) const { return bar_->findChild<QAction*>(command); }

void MainMenu::attachTo(QWidget* window) const {
    for (QAction* command : windowCommands_) {
        if (!window->actions().contains(command))
            window->addAction(command);
    }
}

} // namespace corvane
