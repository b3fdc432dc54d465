#include "app/updates/UpdateInstallation.h"

#include "app/updates/Appcast.h"
#include "app/updates/ArchiveUnpacker.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

QString readMarker(const QString& root) {
    QFile file(QDir(root).filePath(UpdateInstallation::markerPath()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(64)).section(u'\n', 0, 0).trimmed();
}

// The user can change the root and the folder it sits in (the swap renames both).
bool userCanReplace(const QString& root) {
    struct stat st {};
    const QByteArray path = QFile::encodeName(root);
    const QByteArray parent = QFile::encodeName(QFileInfo(root).absolutePath());
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           ::access(path.constData(), W_OK) == 0 && ::access(parent.constData(), W_OK) == 0;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

bool onlyNamed(const QString& folder, const QStringList& allowed) {
    const QStringList found = entries(folder);
    return std::all_of(found.begin(), found.end(),
                       [&](const QString& name) { return allowed.contains(name); });
}

// Everything under the root is Corvane's, so replacing the whole folder loses nothing of
// anyone else's: a prefix shared with other programs (~/.local, say) is never swapped out.
bool holdsOnlyCorvane(const QString& root) {
    const QDir dir(root);
    if (!onlyNamed(root, {u"bin"_s, u"lib"_s, u"libexec"_s, u"share"_s}) ||
        !onlyNamed(dir.filePath(u"lib"_s), {u"corvane"_s}) ||
        !onlyNamed(dir.filePath(u"libexec"_s), {u"corvane"_s}) ||
        !onlyNamed(dir.filePath(u"share"_s),
                   {u"corvane"_s, u"applications"_s, u"icons"_s, u"metainfo"_s, u"doc"_s}) ||
        !onlyNamed(dir.filePath(u"share/applications"_s), {u"corvane.desktop"_s}) ||
        !onlyNamed(dir.filePath(u"share/doc"_s), {u"corvane"_s}))
        return false;
    const QStringList programs = entries(dir.filePath(u"bin"_s));
    if (!std::all_of(programs.begin(), programs.end(),
                     [](const QString& name) { return name.startsWith(u"corvane"_s); }))
        return false;
    // Icon themes nest; every file in them must be one of Corvane's icons.
    QDirIterator icons(dir.filePath(u"share/icons"_s), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    for (int seen = 0; icons.hasNext(); ++seen) {
        if (seen > 1000 || !icons.nextFileInfo().fileName().startsWith(u"corvane"_s))
            return false;
    }
    return true;
}

QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Puts `fresh` where `root` is and `root` where `fresh` was. One atomic exchange where the
// file system has it; otherwise two renames, the first undone when the second fails.
std::expected<void, QString> swapFolders(const QString& fresh, const QString& root) {
    const QByteArray from = QFile::encodeName(fresh);
    const QByteArray to = QFile::encodeName(root);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return std::unexpected(u"cannot swap in the new installation: "_s + errnoText());
    const QByteArray aside = QFile::encodeName(fresh + u".old"_s);
    if (::rename(to.constData(), aside.constData()) != 0)
        return std::unexpected(u"cannot move the installation aside: "_s + errnoText());
    if (::rename(from.constData(), to.constData()) != 0) {
        const QString why = errnoText();
        ::rename(aside.constData(), to.constData());
        return std::unexpected(u"cannot move the new installation in: "_s + why);
    }
    ::rename(aside.constData(), from.constData());
    return {};
}

} // namespace

QString UpdateInstallation::markerPath() {
    return u"share/corvane/installation"_s;
}

QString UpdateInstallation::metainfoPath() {
    return u"share/metainfo/com.nerlo.corvane.metainfo.xml"_s;
}

std::optional<QString> UpdateInstallation::recordedVersion(const QString& root) {
    QFile file(QDir(root).filePath(metainfoPath()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A few KB; anything far past that is no metainfo of ours.
    constexpr qint64 largest = 256 * 1024;
    const QByteArray text = file.read(largest + 1);
    if (text.size() > largest)
        return std::nullopt;
    // component > releases > release: AppStream lists the newest release first.
    QXmlStreamReader xml(text);
    QStringList path;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            return std::nullopt;
        case QXmlStreamReader::StartElement:
            path.append(xml.name().toString());
            if (path == QStringList{u"component"_s, u"releases"_s, u"release"_s}) {
                const QString version = xml.attributes().value(u"version"_s).toString();
                return version.isEmpty() ? std::nullopt : std::optional(version);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (!path.isEmpty())
                path.removeLast();
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

UpdateInstallation UpdateInstallation::detect(const QString& executableFolder) {
    QDir dir(QFileInfo(executableFolder).canonicalFilePath());
    for (int level = 0; level < 3 && !dir.path().isEmpty(); ++level) {
        const QString marker = readMarker(dir.path());
        if (marker == u"package")
            return {Kind::package, dir.path()};
        if (marker == u"user") {
            const bool replaceable = userCanReplace(dir.path()) && holdsOnlyCorvane(dir.path());
            return {replaceable ? Kind::user : Kind::unmanaged, dir.path()};
        }
        if (!dir.cdUp())
            break;
    }
    return {};
}

namespace {

// Every folder of the tree at `path` (no link followed) opened to its owner, so that what is in
// it can go: an archive may bring read-only folders, and a tree whose entries can't be removed
// would stay behind, one for every update offered.
int openToOwner(const char* path, const struct stat* status, int kind, FTW*) {
    if (kind == FTW_D || kind == FTW_DNR)
        ::chmod(path, (status->st_mode & 07777) | S_IRWXU);
    return 0;
}

// Removes the staging folder, whatever its folders' modes, as it goes out of scope.
class StagingFolder {
public:
    explicit StagingFolder(const QString& besides) : folder_(besides) { folder_.setAutoRemove(false); }
    ~StagingFolder() {
        if (!folder_.isValid())
            return;
        // Pre-order, so each folder is opened before its contents are looked at.
        ::nftw(QFile::encodeName(folder_.path()).constData(), openToOwner, 16, FTW_PHYS);
        QDir(folder_.path()).removeRecursively();
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    bool isValid() const { return folder_.isValid(); }
    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

} // namespace

std::expected<QString, QString> UpdateInstallation::install(const QString& archive,
                                                            const QString& runningVersion) const {
    if (!canInstall())
        return std::unexpected(u"this installation does not update itself"_s);
    if (!userCanReplace(root_) || !holdsOnlyCorvane(root_))
        return std::unexpected(u"the installation can no longer be replaced"_s);

    // Beside the installation, so the swap stays on one file system.
    const QString root = QDir::cleanPath(root_);
    const StagingFolder staging(QFileInfo(root).absolutePath() + u"/.corvane-update-XXXXXX"_s);
    if (!staging.isValid())
        return std::unexpected(u"cannot make a folder beside the installation"_s);
    if (auto unpacked = ArchiveUnpacker().unpack(archive, staging.path()); !unpacked)
        return std::unexpected(unpacked.error());
    // Only a whole user installation may take the old one's place.
    const QFileInfo program(QDir(staging.path()).filePath(u"bin/corvane"_s));
    if (readMarker(staging.path()) != u"user" || !program.isFile() || !program.isExecutable())
        return std::unexpected(u"the update is not a Corvane installation"_s);
    // The version the tree itself records, never the feed's word for it.
    const std::optional<QString> version = recordedVersion(staging.path());
    if (!version)
        return std::unexpected(u"the update does not say which version it is"_s);
    const auto order = compareVersions(*version, runningVersion);
    if (!order)
        return std::unexpected(u"the update's version %1 can't be compared with the running %2"_s
                                   .arg(*version, runningVersion));
    if (*order != std::strong_ordering::greater)
        return std::unexpected(
            u"the update is Corvane %1, which is not newer than the running %2"_s.arg(
                *version, runningVersion));
    // A temporary folder is private; the new root keeps the old one's mode.
    struct stat rootStat {};
    if (::stat(QFile::encodeName(root).constData(), &rootStat) != 0 ||
        ::chmod(QFile::encodeName(staging.path()).constData(), rootStat.st_mode & 07777) != 0)
        return std::unexpected(u"cannot set the new installation's permissions"_s);

    if (auto swapped = swapFolders(staging.path(), root); !swapped)
        return std::unexpected(swapped.error());
    // The staging folder now holds the old installation, which goes with it.
    return *version;
}

} // namespace corvane
