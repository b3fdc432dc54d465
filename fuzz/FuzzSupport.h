#pragma once

#include "FuzzCheck.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

// What the fuzz programs of the kit share: the input as Qt bytes, and a way to cut one input
// into several fields, and a file for the parsers that read one.
namespace corvane::fuzz {

inline QByteArrayView bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input cut at each NUL byte: one fuzz input feeds several arguments, and a NUL is rare in
// the texts under test.
inline QList<QByteArrayView> fields(QByteArrayView bytes) {
    QList<QByteArrayView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes[i] == '\0') {
            parts.append(bytes.sliced(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// A file of this process for a parser that reads a path, written anew for each input: in
// $TMPDIR, else in /dev/shm (memory, so tens of thousands of inputs a minute cost no disk),
// else in /tmp. The caller removes it after each input, so only a crash leaves one behind.
inline QString scratchPath(const QString& name) {
    static const QString folder = [] {
        const QString tmp = qEnvironmentVariable("TMPDIR");
        if (!tmp.isEmpty() && QDir(tmp).exists())
            return tmp;
        return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QStringLiteral("/tmp");
    }();
    return QStringLiteral("%1/corvane-fuzz-%2-%3").arg(folder).arg(QCoreApplication::applicationPid()).arg(name);
}

inline void writeFile(const QString& path, QByteArrayView bytes) {
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes.data(), bytes.size()) == bytes.size());
}

} // namespace corvane::fuzz
