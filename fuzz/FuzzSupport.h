#pragma once

#include "FuzzCheck.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstddef>
#include <cstdint>

// What the fuzz programs of the kit share: the input as Qt bytes, and a way to cut one input
// into several fields.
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

} // namespace corvane::fuzz
