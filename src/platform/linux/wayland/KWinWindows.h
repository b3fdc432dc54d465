#pragma once

#include "platform/linux/wayland/TrackedWindows.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QString>

class QDBusServiceWatcher;
class QTimer;

namespace corvane::linux_desktop {

// KWin's windows (Plasma 5.27 and 6): a small script loaded into KWin over D-Bus follows the
// window activation and calls back with each active window's caption, class, desktop file and
// process. Only calls from the bus name that owns org.kde.KWin count. The script is unloaded
// when Corvane quits. Ready once the script runs.
class KWinWindows final : public TrackedWindows, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.nerlo.corvane.Windows")
public:
    // `scriptFolder` holds the script file KWin reads: a folder of the user's own.
    KWinWindows(QDBusConnection bus, QString scriptFolder, qint64 ownPid, QObject* parent = nullptr);
    ~KWinWindows() override;

    static const QString objectPath;
    static const QString pluginName;
    // The script for a Corvane reachable at `service` on the bus.
    static QByteArray script(const QString& service);

public Q_SLOTS:
    // Called by the script. Strings only: numbers cross KWin's script bridge as doubles.
    Q_SCRIPTABLE void windowActivated(const QString& caption, const QString& resourceClass,
                                      const QString& desktopFileName, const QString& pid,
                                      const QString& id);
    Q_SCRIPTABLE void windowClosed(const QString& id);

private:
    void load();
    void run(int scriptID, bool plasma6);
    void retryLoad();
    bool fromKWin() const;

    QDBusConnection bus_;
    QString scriptFolder_;
    QDBusServiceWatcher* kwinWatcher_;
    QString kwinOwner_;
    QTimer* retry_;
    int loadAttempts_ = 0;
    static constexpr int maxLoadAttempts = 30;
};

} // namespace corvane::linux_desktop
