#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QWidget;

namespace corvane {

// The keys that work inside each of Corvane's windows: Settings (Ctrl+,), Hide (Ctrl+H), Quit
// (Ctrl+Q) and Close (Ctrl+W), with the desktop's own keys for Preferences, Quit and Close
// beside them. Text fields keep their own editing keys.
class WindowCommands final : public QObject {
    Q_OBJECT
public:
    WindowCommands(std::function<void()> showSettings, std::function<void()> quit, QObject* parent = nullptr);

    QAction* settings() const { return settings_; }
    QAction* hide() const { return hide_; }
    QAction* quit() const { return quit_; }
    QAction* close() const { return close_; }

    // Makes them reachable by their keys inside `window`; once, however often it is asked.
    void attachTo(QWidget* window) const;

private:
    QAction* settings_;
    QAction* hide_;
    QAction* quit_;
    QAction* close_;
};

} // namespace corvane
