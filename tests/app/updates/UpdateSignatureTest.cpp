#include "app/updates/UpdateSignature.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sodium.h>

#include "TestKeyPair.h"

using namespace Qt::StringLiterals;

namespace corvane {
namespace {

using UpdateSignature::Error;

using KeyPair = TestKeyPair;

// A signed "download" of a few chunks' worth, so the file is read in more than one piece.
class UpdateSignatureTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        ASSERT_TRUE(dir.isValid());
        file.resize(2 * 1024 * 1024 + 17);
        for (qsizetype i = 0; i < file.size(); ++i)
            file[i] = char(i * 7 + i / 251);
        signature = keys.sign(file);
    }

    QString write(const QByteArray& bytes) {
        const QString path = dir.filePath(u"update.bin"_s);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(out.write(bytes), bytes.size());
        return path;
    }

    QTemporaryDir dir;
    KeyPair keys;
    QByteArray file;
    QByteArray signature;
};

TEST_F(UpdateSignatureTest, AGoodSignatureVerifies) {
    EXPECT_TRUE(UpdateSignature::verify(file, signature, keys.publicBase64()));
    EXPECT_TRUE(
        UpdateSignature::verifyFile(write(file), file.size(), signature, keys.publicBase64()));
}

TEST_F(UpdateSignatureTest, RefusesAnythingAltered) {
    const KeyPair other;
    const auto flip = [](QByteArray bytes, qsizetype at) {
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    };
    const struct {
        const char* why;
        std::function<void(QByteArray& file, QByteArray& signature, QString& key)> alter;
        Error expected;
    } cases[] = {
        {"first byte of the file", [&](auto& f, auto&, auto&) { f = flip(f, 0); },
         Error::notVerified},
        {"a byte past the first read chunk",
         [&](auto& f, auto&, auto&) { f = flip(f, 1024 * 1024 + 3); }, Error::notVerified},
        {"last byte of the file", [&](auto& f, auto&, auto&) { f = flip(f, f.size() - 1); },
         Error::notVerified},
        {"a byte of the signature", [&](auto&, auto& s, auto&) { s = flip(s, 10); },
         Error::notVerified},
        {"signed with another key", [&](auto& f, auto& s, auto&) { s = other.sign(f); },
         Error::notVerified},
        {"checked with another key", [&](auto&, auto&, auto& k) { k = other.publicBase64(); },
         Error::notVerified},
        {"short signature", [&](auto&, auto& s, auto&) { s.chop(1); }, Error::badSignature},
        {"long signature", [&](auto&, auto& s, auto&) { s.append('\0'); }, Error::badSignature},
        {"no signature", [&](auto&, auto& s, auto&) { s.clear(); }, Error::badSignature},
        {"short key",
         [&](auto&, auto&, auto& k) {
             k = QString::fromLatin1(keys.publicKey.chopped(1).toBase64());
         },
         Error::badPublicKey},
        {"long key",
         [&](auto&, auto&, auto& k) { k = QString::fromLatin1((keys.publicKey + 'k').toBase64()); },
         Error::badPublicKey},
        {"key not base64", [&](auto&, auto&, auto& k) { k = u"not base64 at all!"_s; },
         Error::badPublicKey},
        {"no key", [&](auto&, auto&, auto& k) { k.clear(); }, Error::badPublicKey},
    };
    for (const auto& c : cases) {
        QByteArray bytes = file;
        QByteArray sig = signature;
        QString key = keys.publicBase64();
        c.alter(bytes, sig, key);
        EXPECT_EQ(UpdateSignature::verify(bytes, sig, key), std::unexpected(c.expected)) << c.why;
        EXPECT_EQ(UpdateSignature::verifyFile(write(bytes), bytes.size(), sig, key),
                  std::unexpected(c.expected))
            << c.why;
    }
}

TEST_F(UpdateSignatureTest, RefusesAFileOfAnotherLengthThanDeclared) {
    const QString key = keys.publicBase64();
    // Grown or cut short on disk: refused even when the declared length's bytes are good.
    for (const QByteArray& onDisk : {file + "trailing", file.chopped(1)}) {
        EXPECT_EQ(UpdateSignature::verifyFile(write(onDisk), file.size(), signature, key),
                  std::unexpected(Error::sizeMismatch))
            << onDisk.size();
    }
    const QString path = write(file);
    for (const qint64 declared : {file.size() - 1, file.size() + 1, qint64(0), qint64(-1)}) {
        EXPECT_EQ(UpdateSignature::verifyFile(path, declared, signature, key),
                  std::unexpected(Error::sizeMismatch))
            << declared;
    }
    EXPECT_EQ(
        UpdateSignature::verifyFile(dir.filePath(u"missing.bin"_s), file.size(), signature, key),
        std::unexpected(Error::unreadable));
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

// The release tool's key and signature are what the app checks: a release signed with it
// verifies, and the key file it writes is private and never overwritten.
TEST(ReleaseSigningTool, SignsWhatTheAppAccepts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString secret = dir.filePath(u"release.key"_s);
    const QString release = dir.filePath(u"corvane.tar.gz"_s);
    QFile releaseFile(release);
    ASSERT_TRUE(releaseFile.open(QIODevice::WriteOnly));
    releaseFile.write(QByteArray(100'000, 'r'));
    releaseFile.close();

    const auto run = [](const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral(CORVANE_SIGN_TOOL), arguments);
        EXPECT_TRUE(tool.waitForFinished(30'000));
        return std::pair{tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput())};
    };
    const auto [keygenCode, keygenOut] = run({u"keygen"_s, secret});
    ASSERT_EQ(keygenCode, 0);
    const QRegularExpressionMatch key =
        QRegularExpression(u"^CORVANE_UPDATE_PUBLIC_KEY=(\\S+)\n$"_s).match(keygenOut);
    ASSERT_TRUE(key.hasMatch()) << keygenOut.toStdString();
    EXPECT_EQ(QFile::permissions(secret) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser |
                                             QFileDevice::ReadOwner | QFileDevice::WriteOwner),
              QFileDevice::Permissions());
    EXPECT_NE(run({u"keygen"_s, secret}).first, 0) << "an existing key is kept";

    const auto [signCode, signOut] = run({u"sign"_s, secret, release});
    ASSERT_EQ(signCode, 0);
    const QRegularExpressionMatch signed_ =
        QRegularExpression(u"^length=\"(\\d+)\" corvane:signature=\"(\\S+)\"\n$"_s).match(signOut);
    ASSERT_TRUE(signed_.hasMatch()) << signOut.toStdString();
    EXPECT_EQ(signed_.captured(1).toLongLong(), 100'000);
    const QByteArray signature = QByteArray::fromBase64(signed_.captured(2).toLatin1());
    EXPECT_TRUE(UpdateSignature::verifyFile(release, 100'000, signature, key.captured(1)));
    EXPECT_FALSE(UpdateSignature::verifyFile(release, 100'000, signature,
                                             TestKeyPair().publicBase64()));
}

} // namespace
} // namespace corvane
