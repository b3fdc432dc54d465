#pragma once

#include "platform/linux/wayland/TrackedWindows.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QString>

class QTimer;

namespace corvane::linux_desktop {

// GNOME Shell's windows. The Shell lets no program read other windows' titles, so Corvane
// brings a small Shell extension of its own that reports the focused window on the session
// bus; only what the bus name org.gnome.Shell sends is heard. Turning it on is the user's
// step, as granting access is elsewhere: Corvane installs it for the user and asks the Shell
// to enable it (a Shell that started before it was installed finds it at the next log-in).
// Ready once the extension answers.
class GnomeShellWindows final : public TrackedWindows {
    Q_OBJECT
public:
    // `extensionsFolder`: the user's folder of Shell extensions.
    GnomeShellWindows(QDBusConnection bus, QString extensionsFolder, qint64 ownPid, QObject* parent = nullptr);
    ~GnomeShellWindows() override;

    // Installs the extension for the user (the form the running Shell loads) and asks the
    // Shell to enable it; the answer comes later, as the extension starts reporting.
    bool canReadTitlesAskingUser() override;

    static const QString uuid;
    // The extension's files for a Shell of this major version: GNOME 45 loads extensions as
    // ES modules, earlier Shells as scripts with an init(); the reporting code is the same.
    static QByteArray extensionScript(int shellMajorVersion);
    static QByteArray metadata(int shellMajorVersion);
    // Writes both files into `folder`/<uuid>; false when they can't be written.
    static bool install(const QString& extensionsFolder, int shellMajorVersion);

private Q_SLOTS:
    void changed(const QString& title, const QString& appId, uint pid, const QString& id);
    void closed(const QString& id);

private:
    void ask();
    void answered(const QDBusMessage& reply);
    void readShellVersion();

    QDBusConnection bus_;
    QString extensionsFolder_;
    QTimer* probe_;
    QElapsedTimer sinceAsked_;
    int shellMajorVersion_ = 0;
};

} // namespace corvane::linux_desktop
