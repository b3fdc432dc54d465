// Makes the release key pair and signs release files for the update feed.
//
//   corvane-sign-update keygen <secret-key-file>   writes the secret key (mode 0600) and
//                                                   prints the public key for the build
//   corvane-sign-update sign <secret-key-file> <file>
//                                                   prints the file's length and signature
//
// Keys and signatures are standard base64, as the feed and the build settings take them. The
// secret key file never belongs in the repository.
#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string base64(const unsigned char* bytes, size_t size) {
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

bool readAll(const char* path, std::vector<unsigned char>& bytes) {
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    unsigned char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

int keygen(const char* secretPath) {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    // Never over an existing key: a lost key means no more updates for installed copies.
    const int fd = ::open(secretPath, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        std::perror(secretPath);
        return 1;
    }
    const std::string text = base64(secretKey, sizeof secretKey) + "\n";
    sodium_memzero(secretKey, sizeof secretKey);
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (::close(fd) != 0 || !written) {
        std::perror(secretPath);
        ::unlink(secretPath);
        return 1;
    }
    std::printf("CORVANE_UPDATE_PUBLIC_KEY=%s\n", base64(publicKey, sizeof publicKey).c_str());
    return 0;
}

int sign(const char* secretPath, const char* filePath) {
    std::vector<unsigned char> keyText;
    if (!readAll(secretPath, keyText)) {
        std::perror(secretPath);
        return 1;
    }
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    size_t keySize = 0;
    const char* end = nullptr;
    if (sodium_base642bin(secretKey, sizeof secretKey, reinterpret_cast<const char*>(keyText.data()),
                          keyText.size(), "\n\r ", &keySize, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        keySize != sizeof secretKey) {
        std::fprintf(stderr, "%s: not a secret key made by keygen\n", secretPath);
        return 1;
    }
    sodium_memzero(keyText.data(), keyText.size());
    std::vector<unsigned char> bytes;
    if (!readAll(filePath, bytes)) {
        std::perror(filePath);
        return 1;
    }
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, bytes.data(), bytes.size(), secretKey);
    sodium_memzero(secretKey, sizeof secretKey);
    std::printf("length=\"%zu\" corvane:signature=\"%s\"\n", bytes.size(),
                base64(signature, sizeof signature).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0) {
        std::fprintf(stderr, "libsodium could not start\n");
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "keygen") == 0)
        return keygen(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "sign") == 0)
        return sign(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s keygen <secret-key-file>\n"
                         "       %s sign <secret-key-file> <file>\n",
                 argv[0], argv[0]);
    return 2;
}
