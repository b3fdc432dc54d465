#pragma once

#include "mac/AppleScriptEngine.h"
#include "sim/SimAccessibility.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <chrono>
#include <optional>

namespace corvane::sim {

class SimApps;
class SimClock;

enum class SafariLanguage { english, german, french };

// One window of the simulated Safari.
struct SimSafariWindow {
    qint64 id = 0;
    std::optional<QString> profile;  // none: the default profile (or a private window)
    QString pageTitle;
    QStringList tabs;                // the tabs' addresses
    qsizetype currentTab = 0;
    bool visible = true;
    bool minimized = false;
    bool isPrivate = false;
    std::chrono::nanoseconds appearsAt{0};

    // As Safari titles it: the profile's name, " — " and the page title.
    QString title() const;
    QString currentURL() const { return currentTab < tabs.size() ? tabs[currentTab] : QString(); }
};

// Safari on the simulated Mac: its menu bar through Accessibility (in a chosen language, with
// one "New … Window" item per profile), its windows, and the three scripts Corvane sends it.
// It exists only while the application runs; starting it gives it no windows.
class SimSafari {
public:
    inline static const QString applicationID = QStringLiteral("com.apple.Safari");

    SimSafari(SimApps& apps, SimAccessibility& accessibility, SimClock& clock);

    // Safari's translation table for a language (English key → text), as its framework has it.
    static QMap<QString, QString> strings(SafariLanguage language);

    // Control side.
    void setLanguage(SafariLanguage language) { language_ = language; }
    void setProfiles(QStringList names) { profiles_ = std::move(names); }
    // Puts the profile items into a submenu of a "New Window" item, one level down.
    void setProfileItemsInSubmenu(bool inSubmenu) { inSubmenu_ = inSubmenu; }
    // Replaces the titles of the menu bar's items; the File menu hangs under the item that has
    // the language's File title, if any.
    void setMenuBarTitles(std::optional<QStringList> titles) { barTitles_ = std::move(titles); }
    // Leaves the File menu's item without its menu.
    void setFileMenuEmpty(bool empty) { fileMenuEmpty_ = empty; }
    // How long after a press the new window appears; none: it never appears.
    void setNewWindowDelay(std::optional<std::chrono::nanoseconds> delay) { newWindowDelay_ = delay; }
    // Adds a window in front of the others while Safari runs; gives its id.
    qint64 addWindow(std::optional<QString> profile, QString pageTitle, bool minimized = false);
    SimSafariWindow* window(qint64 id);

    void setAutomationDenied(bool denied) { automationDenied_ = denied; }
    // Every script fails with this error (none: scripts run normally).
    void setScriptError(std::optional<AppleScriptError> error) { scriptError_ = std::move(error); }

    std::optional<qint64> pid() const { return pid_; }
    bool isRunning() const { return pid_.has_value(); }
    // The windows that exist now, front to back.
    QList<SimSafariWindow> windows() const;
    // The titles of the menu items pressed, in order.
    const QStringList& presses() const { return presses_; }
    // How often Safari came to the front through a script.
    int scriptActivations() const { return scriptActivations_; }

    // The script engine's side: runs one of the understood scripts.
    std::expected<std::optional<QString>, AppleScriptError> runScript(const QString& source);

private:
    void started(qint64 pid);
    void quit();
    AXElement buildApplication();
    AXElement menuItem(const QString& title);
    void press(const QString& title);
    QString fileTitle() const;
    QStringList barTitles() const;
    void bringToFront(qint64 id);

    SimApps& apps_;
    SimAccessibility& ax_;
    SimClock& clock_;
    SafariLanguage language_ = SafariLanguage::english;
    QStringList profiles_;
    bool inSubmenu_ = false;
    bool fileMenuEmpty_ = false;
    std::optional<QStringList> barTitles_;
    std::optional<std::chrono::nanoseconds> newWindowDelay_ = std::chrono::milliseconds(300);
    bool automationDenied_ = false;
    std::optional<AppleScriptError> scriptError_;
    std::optional<qint64> pid_;
    QList<SimSafariWindow> windows_;  // front to back, including ones yet to appear
    qint64 nextWindowID_ = 1001;
    QStringList presses_;
    int scriptActivations_ = 0;
};

} // namespace corvane::sim
