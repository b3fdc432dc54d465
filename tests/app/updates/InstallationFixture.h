#pragma once

#include "app/updates/UpdateInstallation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace corvane {

// Installation trees and update archives on disk, as `cmake --install` and a release make them.
struct InstallationFixture {
    // Makes an installation under `root`: bin/corvane printing `version`, the marker, and the
    // metainfo that records `version` as its newest release, after an older one.
    static bool makeTree(const QString& root, const QString& version,
                         const QString& manager = QStringLiteral("user")) {
        QDir dir;
        if (!dir.mkpath(root + QStringLiteral("/bin")) ||
            !dir.mkpath(root + QStringLiteral("/share/corvane")) ||
            !dir.mkpath(root + QStringLiteral("/share/metainfo")))
            return false;
        QFile program(root + QStringLiteral("/bin/corvane"));
        QFile marker(QDir(root).filePath(UpdateInstallation::markerPath()));
        QFile metainfo(QDir(root).filePath(UpdateInstallation::metainfoPath()));
        if (!program.open(QIODevice::WriteOnly) || !marker.open(QIODevice::WriteOnly) ||
            !metainfo.open(QIODevice::WriteOnly))
            return false;
        program.write("#!/bin/sh\necho " + version.toUtf8() + "\n");
        marker.write(manager.toUtf8() + "\n");
        metainfo.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<component type="desktop-application">
  <id>com.nerlo.corvane</id>
  <name>Corvane</name>
  <releases>
    <release version=")" + version.toUtf8() + R"(" date="2026-12-17"/>
    <release version="0.0.1" date="2026-01-01"/>
  </releases>
</component>
)");
        return program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    }

    // The archive of the tree at `root`, as a release carries it: its root's contents.
    static QByteArray archive(const QString& root, bool gzip = false) {
        QStringList arguments{QStringLiteral("--create"), QStringLiteral("--file=-"),
                              QStringLiteral("--directory"), root, QStringLiteral(".")};
        if (gzip)
            arguments.prepend(QStringLiteral("--gzip"));
        QProcess tar;
        tar.start(QStandardPaths::findExecutable(QStringLiteral("tar")), arguments);
        if (!tar.waitForFinished(30'000) || tar.exitCode() != 0)
            return {};
        return tar.readAllStandardOutput();
    }

    static QString programText(const QString& root) {
        QFile program(root + QStringLiteral("/bin/corvane"));
        return program.open(QIODevice::ReadOnly) ? QString::fromUtf8(program.readAll()) : QString();
    }
};

} // namespace corvane
