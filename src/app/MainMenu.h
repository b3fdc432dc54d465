#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QMenuBar;
class QWidget;

namespace corvane {

// The application's menus: "Corvane" (About, Settings…, Hide, Hide Others, Show All, Quit),
// "Edit" (Undo, Redo, Cut, Copy, Paste, Select All) and "Window" (Close), built once. On the
// Mac the bar is the application's main menu. A Linux desktop has no global menu bar: there
// the window commands (Settings, Hide, Quit, Close) are attached to each of Corvane's windows
// as shortcuts, and text fields keep their own editing keys.
class MainMenu final : public QObject {
    Q_OBJECT
public:
    struct Commands {
        std::function<void()> about;
        std::function<void()> showSettings;
        std::function<void()> hideOthers;
        std::function<void()> showAll;
        std::function<void()> quit;
    };

    explicit MainMenu(Commands commands, QObject* parent = nullptr);
    ~MainMenu() override;

    QMenuBar* menuBar() const { return bar_.get(); }
    // The action of a menu item by its command name ("showSettings", "terminate:", "copy:"…).
    QAction* action(const QString& command) const;
    // Makes Settings, Hide, Quit and Close reachable by their keys inside `window`.
    void attachTo(QWidget* window) const;

private:
    std::unique_ptr<QMenuBar> bar_;
    QList<QAction*> windowCommands_;
};

} // namespace corvane
