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
    // Ed25519 as signed (not its pre-hashed variant) hashes the signature's R and the key
    // before the bytes, so libsodium checks it over one buffer. The file is mapped rather than
    // copied: the kernel reads it in as the hash goes, and a release of hundreds of MB takes no
    // memory of its own. Only the declared length is mapped, so a file that grows is never
    // read past it; the file is a private download, not changed by anyone meanwhile.
    uchar* bytes = file.map(0, declaredLength);
    if (!bytes)
        return std::unexpected(Error::unreadable);
    const auto verified = verify(
        QByteArrayView(reinterpret_cast<const char*>(bytes), declaredLength), signature,
        publicKeyBase64);
    file.unmap(bytes);
    return verified;
}

} // namespace corvane::UpdateSignature
