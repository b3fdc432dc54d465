#include "app/updates/UpdateInstallation.h"

#include "InstallationFixture.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvane {
namespace {

using Kind = UpdateInstallation::Kind;

class UpdateInstallationTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(work.isValid()); }

    QString path(const QString& name) const { return QDir(work.path()).filePath(name); }

    QString writeArchive(const QByteArray& bytes) {
        const QString archivePath = path(u"update.tar"_s);
        QFile file(archivePath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return archivePath;
    }

    // What sits beside the installation besides the given names.
    QStringList strayEntries(const QStringList& expected) const {
        QStringList entries = QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::NoDotAndDotDot);
        for (const QString& name : expected)
            entries.removeAll(name);
        return entries;
    }

    QTemporaryDir work;
};

TEST_F(UpdateInstallationTest, TheMarkerSaysWhoManagesTheInstallation) {
    ASSERT_TRUE(InstallationFixture::makeTree(path(u"user"_s), u"1.0"_s));
    ASSERT_TRUE(InstallationFixture::makeTree(path(u"package"_s), u"1.0"_s, u"package"_s));
    ASSERT_TRUE(QDir().mkpath(path(u"build/src/app"_s)));
    ASSERT_TRUE(InstallationFixture::makeTree(path(u"odd"_s), u"1.0"_s, u"someone"_s));
    // Installed into a prefix other programs share: swapping it would take their files along.
    for (const QString& foreign : {u"shared-bin/bin/vim"_s, u"shared-data/share/fonts"_s,
                                   u"shared-icons/share/icons/hicolor/48x48/apps/gimp.png"_s,
                                   u"shared-root/state"_s}) {
        const QString prefix = path(foreign.section(u'/', 0, 0));
        ASSERT_TRUE(InstallationFixture::makeTree(prefix, u"1.0"_s));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(foreign)).absolutePath()));
        ASSERT_TRUE(QFile(path(foreign)).open(QIODevice::WriteOnly));
    }

    const struct {
        QString executableFolder;
        Kind kind;
        QString root;
    } cases[] = {
        {path(u"user/bin"_s), Kind::user, path(u"user"_s)},
        {path(u"package/bin"_s), Kind::package, path(u"package"_s)},
        {path(u"build/src/app"_s), Kind::unmanaged, {}}, // a build folder: no marker
        {path(u"odd/bin"_s), Kind::unmanaged, {}},       // a manager nobody knows
        {path(u"shared-bin/bin"_s), Kind::unmanaged, path(u"shared-bin"_s)},
        {path(u"shared-data/bin"_s), Kind::unmanaged, path(u"shared-data"_s)},
        {path(u"shared-icons/bin"_s), Kind::unmanaged, path(u"shared-icons"_s)},
        {path(u"shared-root/bin"_s), Kind::unmanaged, path(u"shared-root"_s)},
    };
    for (const auto& c : cases) {
        const UpdateInstallation found = UpdateInstallation::detect(c.executableFolder);
        EXPECT_EQ(found.kind(), c.kind) << c.executableFolder.toStdString();
        EXPECT_EQ(found.root(), c.root) << c.executableFolder.toStdString();
        EXPECT_EQ(found.canInstall(), c.kind == Kind::user);
    }
}

TEST_F(UpdateInstallationTest, AUserInstallationTheUserCannotWriteDoesNotUpdateItself) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    ASSERT_TRUE(QDir().mkpath(path(u"locked"_s)));
    ASSERT_TRUE(InstallationFixture::makeTree(path(u"locked/corvane"_s), u"1.0"_s));
    QFile::setPermissions(path(u"locked"_s), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const UpdateInstallation found = UpdateInstallation::detect(path(u"locked/corvane/bin"_s));
    QFile::setPermissions(path(u"locked"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(found.kind(), Kind::unmanaged);
}

TEST_F(UpdateInstallationTest, SwapsInTheNewTreeAndLeavesNothingBeside) {
    const QString root = path(u"corvane"_s);
    ASSERT_TRUE(InstallationFixture::makeTree(path(u"next"_s), u"2.0"_s));
    // As the release recipe makes it (tar -czf), and uncompressed.
    for (const bool gzip : {true, false}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        ASSERT_TRUE(QDir(root).removeRecursively());
        ASSERT_TRUE(InstallationFixture::makeTree(root, u"1.0"_s));
        ASSERT_TRUE(QFile(root + u"/share/corvane/only-in-old"_s).open(QIODevice::WriteOnly));
        const QString archive = writeArchive(InstallationFixture::archive(path(u"next"_s), gzip));

        const auto installed =
            UpdateInstallation::detect(root + u"/bin"_s).install(archive, u"1.0"_s);
        ASSERT_TRUE(installed) << installed.error().toStdString();
        EXPECT_EQ(*installed, u"2.0"_s);
        EXPECT_TRUE(InstallationFixture::programText(root).contains(u"2.0"_s));
        EXPECT_TRUE(QFileInfo(root + u"/bin/corvane"_s).isExecutable());
        EXPECT_FALSE(QFile::exists(root + u"/share/corvane/only-in-old"_s));
        EXPECT_EQ(UpdateInstallation::detect(root + u"/bin"_s).kind(), Kind::user);
        EXPECT_EQ(strayEntries({u"corvane"_s, u"next"_s, u"update.tar"_s}), QStringList());
    }
}

TEST_F(UpdateInstallationTest, AnythingButAWholeUserInstallationLeavesTheOldOneAsItWas) {
    const QString root = path(u"corvane"_s);
    ASSERT_TRUE(InstallationFixture::makeTree(root, u"1.0"_s));
    ASSERT_TRUE(InstallationFixture::makeTree(path(u"packaged"_s), u"2.0"_s, u"package"_s));
    ASSERT_TRUE(QDir().mkpath(path(u"empty/share"_s)));
    // A whole user installation but for one link that leads out of it.
    ASSERT_TRUE(InstallationFixture::makeTree(path(u"leaky"_s), u"2.0"_s));
    ASSERT_TRUE(QFile::link(u"../../../corvane"_s, path(u"leaky/share/corvane/old"_s)));

    const struct {
        const char* why;
        QByteArray archive;
    } cases[] = {
        {"not an archive", "this is not a tar file"},
        {"an empty tree", InstallationFixture::archive(path(u"empty"_s))},
        {"a package's tree", InstallationFixture::archive(path(u"packaged"_s))},
        {"a link out", InstallationFixture::archive(path(u"leaky"_s), true)},
    };
    const UpdateInstallation installation = UpdateInstallation::detect(root + u"/bin"_s);
    for (const auto& c : cases) {
        EXPECT_FALSE(installation.install(writeArchive(c.archive), u"1.0"_s)) << c.why;
        EXPECT_TRUE(InstallationFixture::programText(root).contains(u"1.0"_s)) << c.why;
        EXPECT_EQ(strayEntries({u"corvane"_s, u"packaged"_s, u"empty"_s, u"leaky"_s,
                                u"update.tar"_s}),
                  QStringList())
            << c.why;
    }
    EXPECT_FALSE(UpdateInstallation(Kind::package, root).install(
        writeArchive(InstallationFixture::archive(root)), u"1.0"_s));
}

// The signature covers the archive's bytes, not the feed that names its version: the version
// the tree itself records decides, and only one newer than the running one takes its place.
TEST_F(UpdateInstallationTest, OnlyATreeOfANewerVersionReplacesTheRunningOne) {
    const QString root = path(u"corvane"_s);
    const QString next = path(u"next"_s);
    const struct {
        const char* why;
        QString version; // empty: the tree records none
        bool installs;
        QString error = {};
    } cases[] = {
        {"an older release", u"0.9"_s, false,
         u"the update is Corvane 0.9, which is not newer than the running 1.0"_s},
        {"the same release", u"1.0"_s, false,
         u"the update is Corvane 1.0, which is not newer than the running 1.0"_s},
        {"the same release, written longer", u"1.0.0"_s, false,
         u"the update is Corvane 1.0.0, which is not newer than the running 1.0"_s},
        {"no version recorded", QString(), false, u"the update does not say which version it is"_s},
        {"no dotted version", u"2.0-beta"_s, false,
         u"the update's version 2.0-beta can't be compared with the running 1.0"_s},
        {"a newer release", u"1.10"_s, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(QDir(root).removeRecursively() && QDir(next).removeRecursively());
        ASSERT_TRUE(InstallationFixture::makeTree(root, u"1.0"_s));
        ASSERT_TRUE(InstallationFixture::makeTree(next, c.version.isEmpty() ? u"3.0"_s : c.version));
        if (c.version.isEmpty()) {
            ASSERT_TRUE(QFile::remove(QDir(next).filePath(UpdateInstallation::metainfoPath())));
        }
        const QString archive = writeArchive(InstallationFixture::archive(next, true));

        const auto installed = UpdateInstallation::detect(root + u"/bin"_s).install(archive, u"1.0"_s);
        EXPECT_EQ(bool(installed), c.installs);
        if (installed) {
            EXPECT_EQ(*installed, c.version);
            EXPECT_TRUE(InstallationFixture::programText(root).contains(c.version));
        } else {
            EXPECT_TRUE(InstallationFixture::programText(root).contains(u"1.0"_s));
            EXPECT_EQ(installed.error(), c.error);
        }
        EXPECT_EQ(strayEntries({u"corvane"_s, u"next"_s, u"update.tar"_s}), QStringList());
    }
}

// An archive's folders may be read-only (its root too): a refused update's unpacked tree still
// goes, and so does the old installation a taken one leaves. Root removes anything, so the
// installation runs as "nobody" there.
TEST_F(UpdateInstallationTest, ReadOnlyFoldersOfAnUpdateLeaveNothingBeside) {
    const QString root = path(u"corvane"_s);
    const QString next = path(u"next"_s);
    const auto readOnly = [](const QString& folder) {
        return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                 QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    };
    for (const QString& version : {u"0.9"_s, u"2.0"_s}) {
        SCOPED_TRACE(version.toStdString());
        ASSERT_TRUE(InstallationFixture::makeTree(root, u"1.0"_s));
        ASSERT_TRUE(InstallationFixture::makeTree(next, version));
        ASSERT_TRUE(readOnly(next + u"/share/corvane"_s) && readOnly(next));
        const QString archive = writeArchive(InstallationFixture::archive(next, true));
        ASSERT_EQ(::chmod(QFile::encodeName(next).constData(), 0755), 0);
        ASSERT_TRUE(QDir(next).removeRecursively());

        const auto install = [&] {
            return bool(UpdateInstallation::detect(root + u"/bin"_s).install(archive, u"1.0"_s));
        };
        bool installed = false;
        if (::geteuid() != 0) {
            installed = install();
        } else {
            ASSERT_EQ(::nftw(QFile::encodeName(work.path()).constData(),
                             [](const char* entry, const struct stat*, int, FTW*) {
                                 return ::lchown(entry, 65534, 65534);
                             },
                             16, FTW_PHYS),
                      0);
            const pid_t child = ::fork();
            if (child == 0) {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(2);
                ::_exit(install() ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2);
            installed = WEXITSTATUS(status) == 0;
        }
        EXPECT_EQ(installed, version == u"2.0"_s);
        EXPECT_EQ(strayEntries({u"corvane"_s, u"update.tar"_s}), QStringList());
        ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(root + u"/share/corvane"_s).constData(), 0755), 0);
        ASSERT_TRUE(QDir(root).removeRecursively());
    }
}

// The version is read where a real installation records it: the metainfo this repository
// installs names the version it builds.
TEST(UpdateInstallationVersion, TheInstalledMetainfoRecordsTheBuiltVersion) {
    QTemporaryDir root;
    const QString metainfo = QDir(root.path()).filePath(UpdateInstallation::metainfoPath());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(metainfo).absolutePath()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_METAINFO), metainfo));
    EXPECT_EQ(UpdateInstallation::recordedVersion(root.path()), QStringLiteral(CORVANE_VERSION));

    // Nothing else passes for a version: a release outside <releases>, a type declaration.
    const struct {
        const char* why;
        QByteArray text;
    } unreadable[] = {
        {"no releases", "<component><release version=\"9.0\"/></component>"},
        {"a document type", "<!DOCTYPE component [<!ENTITY v \"9.0\">]><component><releases>"
                            "<release version=\"&v;\"/></releases></component>"},
        {"not XML", "\xff\xfe garbage"},
        {"an empty version", "<component><releases><release version=\"\"/></releases></component>"},
    };
    for (const auto& c : unreadable) {
        QFile file(metainfo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        EXPECT_EQ(UpdateInstallation::recordedVersion(root.path()), std::nullopt) << c.why;
    }
}

} // namespace
} // namespace corvane
