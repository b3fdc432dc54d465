#include "app/updates/UpdateSignature.h"

#include <QByteArray>
#include <QFile>
#include <sodium.h>

namespace corvane::UpdateSignature {

static_assert(publicKeySize == crypto_sign_PUBLICKEYBYTES);
static_assert(signatureSize == crypto_sign_BYTES);

std::expected<void, Error> verify(QByteArrayView bytes, QByteArrayView signature,
                                  QStringView publicKeyBase64) {
    if (sodium_init() < 0)
        return std::unexpected(Error::unavailable);
    const auto key = QByteArray::fromBase64Encoding(publicKeyBase64.trimmed().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != publicKeySize)
        return std::unexpected(Error::badPublicKey);
    if (signature.size() != signatureSize)
        return std::unexpected(Error::badSignature);
    const int result = crypto_sign_verify_detached(
        reinterpret_cast<const unsigned char*>(signature.data()),
        reinterpret_cast<const unsigned char*>(bytes.data()),
        static_cast<unsigned long long>(bytes.size()),
        reinterpret_cast<const unsigned char*>(key.decoded.constData()));
    if (result != 0)
        return std::unexpected(Error::notVerified);
    return {};
}

std::expected<void, Error> verifyFile(const QString& path, qint64 declaredLength,
                                      QByteArrayView signature, QStringView publicKeyBase64) {
    if (declaredLength <= 0)
        return std::unexpected(Error::sizeMismatch);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(Error::unreadable);
    if (file.size() != declaredLength)
        return std::unexpected(Error::sizeMismatch);

    // One byte past the declared length shows a file that grew since its size was read.
    QByteArray bytes;
    bytes.reserve(declaredLength);
    constexpr qint64 chunk = 1024 * 1024;
    while (bytes.size() <= declaredLength) {
        const QByteArray part = file.read(std::min(chunk, declaredLength + 1 - bytes.size()));
        if (part.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                return std::unexpected(Error::unreadable);
            break;
        }
        bytes.append(part);
    }
    if (bytes.size() != declaredLength)
        return std::unexpected(Error::sizeMismatch);
    return verify(bytes, signature, publicKeyBase64);
}

} // namespace corvane::UpdateSignature
