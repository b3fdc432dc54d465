#pragma once

#include <QString>
#include <expected>
#include <optional>

namespace corvane {

// Where this copy of Corvane lives, who manages it, and the one way it replaces itself.
//
// An installed tree (`cmake --install`) carries share/corvane/installation, whose first line
// names its manager: "user" for a prefix the user owns (say ~/.local/opt/corvane), "package"
// for the system's package manager. Only a user installation the user can write, in a folder
// of its own (nothing in it but Corvane's files), updates itself; a package is updated by the
// package manager, and a copy without the file (a build folder) or in a shared prefix is left
// to whoever put it there.
class UpdateInstallation {
public:
    enum class Kind { user, package, unmanaged };

    // The marker's path inside an installation's root.
    static QString markerPath();
    // Where an installation records its version: the AppStream metainfo, whose first release
    // is the version the tree was built as.
    static QString metainfoPath();
    // The version the installation at `root` records; none when it records none readable.
    static std::optional<QString> recordedVersion(const QString& root);

    // Looks for the marker from the executable's folder up (three levels at most).
    static UpdateInstallation detect(const QString& executableFolder);

    UpdateInstallation() = default;
    UpdateInstallation(Kind kind, QString root) : kind_(kind), root_(std::move(root)) {}

    Kind kind() const { return kind_; }
    // The installation's root folder; empty when unmanaged without one.
    const QString& root() const { return root_; }
    bool canInstall() const { return kind_ == Kind::user; }

    // Replaces the installation with the tree in `archive`: a tar archive (plain or gzip) of a
    // user installation's root, already verified, whose own recorded version is newer than
    // `runningVersion`. The signature covers the archive's bytes but not the feed that names
    // its version, so an older signed release offered as a newer one is refused here. The tree
    // is unpacked beside the installation (ArchiveUnpacker) and swapped in with one rename, so
    // a failure at any step leaves the old one as it was. Gives the version installed; the
    // error says what went wrong, for the log.
    std::expected<QString, QString> install(const QString& archive,
                                            const QString& runningVersion) const;

private:
    Kind kind_ = Kind::unmanaged;
    QString root_;
};

} // namespace corvane
