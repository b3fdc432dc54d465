#pragma once

#include "platform/Workspace.h"
#include "platform/linux/DesktopEntry.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <chrono>

namespace corvane::linux_desktop {

// Applications as desktop entries. An application id is a desktop entry id ("firefox.desktop"; the
// suffix may be left out).
class LinuxWorkspace final : public QObject, public Workspace {
    Q_OBJECT
public:
    inline static const QString ownDesktopID = QStringLiteral("corvane.desktop");
    // How long one start of an application may take to hand its link over (or to become the
    // application's running instance) before the next start of it goes ahead anyway.
    static constexpr std::chrono::milliseconds handOverLimit{5000};

    // `program` is this application's executable, for the desktop entry installed when the
    // user makes Corvane the default browser and none is installed; none: this process's.
    explicit LinuxWorkspace(QString program = {}) : program_(std::move(program)) {}

    std::optional<QString> applicationLocation(const QString& applicationID) override;
    std::optional<InstalledBrowser> installedBrowser(const BrowserInstallations& installations) override;
    QIcon icon(const QString& applicationLocation) override;
    QString displayName(const QString& applicationLocation) override;
    QCoro::Task<std::expected<void, PlatformError>>
    openApplication(QString applicationLocation, OpenConfiguration configuration) override;
    QCoro::Task<std::expected<void, PlatformError>>
    openURLs(QStringList urls, QString applicationLocation, OpenConfiguration configuration) override;
    bool openURL(const QUrl& url) override;
    std::optional<QString> applicationToOpen(const QUrl& url) override;
    QCoro::Task<std::expected<void, PlatformError>>
    setDefaultApplication(QString applicationLocation, QString scheme) override;
    std::optional<QString> defaultBrowserCaveat() override;
    std::optional<QString> ownEntryProblem() override;
    bool isStillThere(const QString& applicationLocation) override;
    QStringList ownEntryPaths() override;
    QString mainApplicationID() const override { return ownDesktopID; }
    QString mainApplicationLocation() const override;

    // The mimeapps.list files, most important first: in each configuration and data folder the
    // current desktop's own ($XDG_CURRENT_DESKTOP, "gnome-mimeapps.list") before the common one.
    static QStringList mimeAppsFiles();
    // Puts `desktopID` first for `mime` in the [Default Applications] group of a mimeapps.list,
    // keeping the handlers named there after it and every other byte of the file; with
    // `onlyWhereNamed`, changes nothing where the file names no handler for `mime`. A file that
    // can't be read (no regular file, no permission) is left alone and the error says so.
    static std::expected<void, PlatformError> writeDefault(const QString& file, const QString& mime,
                                                           const QString& desktopID,
                                                           bool onlyWhereNamed = false);

    // Writes Corvane's own desktop entry for the user: the program with %U, the two schemes.
    std::expected<void, PlatformError> installOwnEntry() const;
    // Makes sure the desktop finds the icon the entry names; false when it can't.
    static bool installOwnIcon();

private:
    // The entry at a location as the last look-up by id found it, so opening a browser found
    // then reads no desktop file; read from disk for a location no look-up found.
    std::optional<DesktopEntry> entryAt(const QString& location) const;

    // Starts each command line in turn, each once the one before has handed its link over or
    // become the running instance (see `OpenConfiguration::instanceLock`), and fails when one
    // ends badly twice.
    QCoro::Task<std::expected<void, PlatformError>> start(DesktopEntry entry,
                                                          QList<QStringList> commandLines,
                                                          QString activationToken,
                                                          QString instanceLock);
    // One start of an application (by its entry's path) at a time, in the order asked.
    QCoro::Task<> takeTurn(QString application);
    void endTurn(const QString& application);

    QString program_;
    QHash<QString, DesktopEntry> found_;
    QSet<QString> starting_;

Q_SIGNALS:
    void turnEnded();
};

} // namespace corvane::linux_desktop
