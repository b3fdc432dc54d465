#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QTabWidget;

namespace corvane {

// The Settings window: a tab per page (General, Profiles, Rules, Updates), each page 520 × 500.
// Titled and closable only, never resized; closing hides it, and it keeps its tab and its
// place for the next time. The title is the selected tab's label.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        QString label;       // the tab's label and the window title while it is selected
        QString identifier;  // "general", "profiles", …
        QString iconName;    // a themed icon standing for the tab's symbol
        QWidget* page = nullptr;
    };

    // `title` names the window; empty, the window takes the open tab's name.
    explicit SettingsWindow(const QList<Tab>& tabs, const QString& title = {},
                            QWidget* parent = nullptr);

    // Shows the window, brought forward; centred the first time, where the user left it after.
    void present();

    QTabWidget* tabs() const { return tabs_; }
    // The identifier of the selected tab.
    QString currentIdentifier() const;
    void select(const QString& identifier);

private:
    QTabWidget* tabs_;
    QList<Tab> tabList_;
    bool placed_ = false;
};

} // namespace corvane
