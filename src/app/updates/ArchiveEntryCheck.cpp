#include "app/updates/ArchiveEntryCheck.h"

#include <archive_entry.h>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// A path's parts, leaving out the empty and "." ones ("./bin//corvane" is bin, corvane).
std::vector<std::string_view> parts(std::string_view path) {
    std::vector<std::string_view> found;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".")
            found.push_back(part);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return found;
}

QByteArray joined(const std::vector<std::string_view>& parts) {
    QByteArray path;
    for (const std::string_view part : parts) {
        if (!path.isEmpty())
            path.append('/');
        path.append(part.data(), qsizetype(part.size()));
    }
    return path;
}

std::expected<std::vector<std::string_view>, QString> checkedPath(const char* raw) {
    const std::string_view path(raw);
    if (path.starts_with('/'))
        return std::unexpected(u"the update archive holds an absolute path: %1"_s.arg(
            QString::fromLocal8Bit(raw)));
    std::vector<std::string_view> found = parts(path);
    for (const std::string_view part : found) {
        if (part == "..")
            return std::unexpected(u"the update archive holds a path with \"..\": %1"_s.arg(
                QString::fromLocal8Bit(raw)));
    }
    return found;
}

// A link's target is taken from the link's folder: any ".." must come first and stay
// within the tree. A ".." after a name is refused outright, as that name may itself be a
// link whose parent is somewhere else ("up -> x/.." with "x -> .").
bool staysInside(const std::vector<std::string_view>& linkPath, std::string_view target) {
    if (target.empty() || target.starts_with('/'))
        return false;
    auto depth = qsizetype(linkPath.size()) - 1;
    bool descended = false;
    for (const std::string_view part : parts(target)) {
        if (part != "..")
            descended = true;
        else if (descended || --depth < 0)
            return false;
    }
    return true;
}

} // namespace

std::expected<bool, QString> ArchiveEntryCheck::admit(archive_entry* entry) {
    if (++entries_ > limits_.entries)
        return std::unexpected(
            u"the update archive holds more than %1 entries"_s.arg(limits_.entries));
    const char* rawPath = archive_entry_pathname(entry);
    if (!rawPath || !*rawPath)
        return std::unexpected(u"the update archive holds an entry without a name"_s);
    const QString shown = QString::fromLocal8Bit(rawPath);
    auto path = checkedPath(rawPath);
    if (!path)
        return std::unexpected(path.error());
    if (path->empty()) {
        if (archive_entry_filetype(entry) == AE_IFDIR && !archive_entry_hardlink(entry))
            return false;
        return std::unexpected(u"the update archive holds an entry without a name"_s);
    }
    const QByteArray key = joined(*path);
    if (throughLink(*path))
        return std::unexpected(u"the update archive writes through a link: %1"_s.arg(shown));

    const la_int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    if (size < 0 || size > limits_.unpackedBytes - bytes_)
        return std::unexpected(
            u"the update archive unpacks to more than %1 bytes"_s.arg(limits_.unpackedBytes));
    bytes_ += size;

    if (const char* target = archive_entry_hardlink(entry)) {
        // A hard link to a link would carry that link's relative target to another
        // folder, where it may lead out; only a file written before may be linked.
        const auto targetPath = checkedPath(target);
        if (!targetPath || kinds_.value(joined(*targetPath), Kind::folder) != Kind::file)
            return std::unexpected(
                u"the update archive holds a hard link to no file of its own: %1 -> %2"_s.arg(
                    shown, QString::fromLocal8Bit(target)));
        kinds_.insert(key, Kind::file);
        return true;
    }
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
        kinds_.insert(key, Kind::file);
        return true;
    case AE_IFDIR:
        kinds_.insert(key, Kind::folder);
        return true;
    case AE_IFLNK: {
        const char* target = archive_entry_symlink(entry);
        if (!target || !staysInside(*path, target))
            return std::unexpected(
                u"the update archive holds a link leading out: %1 -> %2"_s.arg(
                    shown, QString::fromLocal8Bit(target)));
        kinds_.insert(key, Kind::link);
        return true;
    }
    case AE_IFCHR:
    case AE_IFBLK:
        return std::unexpected(u"the update archive holds a device: %1"_s.arg(shown));
    case AE_IFIFO:
        return std::unexpected(u"the update archive holds a FIFO: %1"_s.arg(shown));
    case AE_IFSOCK:
        return std::unexpected(u"the update archive holds a socket: %1"_s.arg(shown));
    default:
        return std::unexpected(
            u"the update archive holds an entry of no known kind: %1"_s.arg(shown));
    }
}

bool ArchiveEntryCheck::throughLink(const std::vector<std::string_view>& path) const {
    for (size_t length = 1; length < path.size(); ++length) {
        const std::vector<std::string_view> folder(path.begin(),
                                                   path.begin() + std::ptrdiff_t(length));
        if (kinds_.value(joined(folder)) == Kind::link)
            return true;
    }
    return false;
}

} // namespace corvane
