#pragma once

#include <QByteArrayView>
#include <QString>
#include <expected>

namespace corvane {

// Checks a downloaded update against the Ed25519 signature its feed item carries: a detached
// signature over the whole file's bytes, made with the key whose public half the app holds.
namespace UpdateSignature {

inline constexpr qsizetype publicKeySize = 32;
inline constexpr qsizetype signatureSize = 64;

enum class Error {
    unavailable,  // the crypto library could not start
    badPublicKey, // not base64 of a 32-byte key
    badSignature, // not 64 bytes
    sizeMismatch, // the file is not the length the feed declared
    unreadable,   // the file could not be opened or read
    notVerified,  // the signature does not match the bytes and key
};

// `publicKeyBase64` is the key in standard base64; `signature` the raw 64 bytes.
std::expected<void, Error> verify(QByteArrayView bytes, QByteArrayView signature,
                                  QStringView publicKeyBase64);

// The file at `path` must be exactly `declaredLength` bytes; no more than that is ever read,
// so a file that grows on disk is refused rather than read without bound. The file is mapped,
// never read into memory whole; this reads all of it, so it is meant for a worker thread.
std::expected<void, Error> verifyFile(const QString& path, qint64 declaredLength,
                                      QByteArrayView signature, QStringView publicKeyBase64);

} // namespace UpdateSignature
} // namespace corvane
