// SPDX-License-Identifier: Apache-2.0
// A host at the start and at the end of its life: the first call of a fresh
// process, calls of libVarnel after OpenSSL has been cleaned up, from an exit
// handler, from a global destructor, and threads that are still inside the
// library when main returns. libVarnel and the C interface are called
// alike. Each mode ends with status 0 when every call gave the answer it must
// give; a crash ends it otherwise.
//
//   varnel_exit_host MODE KEY.pem EXPECTED-HASH

#include <KeyHashHelper.h>
#include <varnel.h>

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Never destroyed: the hashing threads use them while the process ends.
std::string &keyPath = *new std::string;
std::string &expectedHash = *new std::string;
std::string &keyText = *new std::string;
const char kZeroText[] = "00000000000000000000000000000000";

// Reports on standard error and ends with status 1 when `holds` is false.
void require(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "exit host: %s\n", what);
    std::fflush(stderr);
    std::_Exit(1);
}

RSA *parsedKey()
{
    BIO *bio = BIO_new_mem_buf(keyText.data(), static_cast<int>(keyText.size()));
    RSA *rsa = PEM_read_bio_RSA_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return rsa;
}

QString fromFile()
{
    return KeyHashHelper::getKeyHash(QString::fromStdString(keyPath));
}

QString fromBuffer()
{
    return KeyHashHelper::getKeyHashFromBinaryKey(keyText.data(), static_cast<unsigned int>(keyText.size()));
}

// What a call of the C interface wrote: the hash in upper-case hex, or
// "untouched" when it left the buffer as it was.
struct CAnswer {
    varnel_status status;
    std::string hash;
};

template <typename Call>
CAnswer cAnswer(Call call)
{
    unsigned char hash[VARNEL_KEY_HASH_SIZE];
    std::memset(hash, 0xA5, sizeof hash);
    CAnswer answer{call(hash), std::string()};
    static const char digits[] = "0123456789ABCDEF";
    bool untouched = true;
    for (unsigned char byte : hash) {
        untouched = untouched && byte == 0xA5;
        answer.hash += digits[byte >> 4];
        answer.hash += digits[byte & 15];
    }
    if (untouched)
        answer.hash = "untouched";
    return answer;
}

CAnswer cFile()
{
    return cAnswer([](unsigned char *hash) { return varnel_key_hash_file(keyPath.c_str(), hash); });
}

CAnswer cPem()
{
    return cAnswer([](unsigned char *hash) { return varnel_key_hash_pem(keyText.data(), keyText.size(), hash); });
}

bool givesTheHash(const CAnswer &answer)
{
    return answer.status == VARNEL_OK && answer.hash == expectedHash;
}

// The answers of the C interface once the host's OpenSSL is gone. On Linux
// the interface shares the host's libcrypto: it says VARNEL_ERR_OPENSSL and
// writes nothing. varnel-c.dll carries a libcrypto of its own, which the
// host's cleanup does not reach: it gives the hash.
bool cAnswersAfterCleanup(const CAnswer &answer)
{
#if defined(_WIN32)
    return givesTheHash(answer);
#else
    return answer.status == VARNEL_ERR_OPENSSL && answer.hash == "untouched";
#endif
}

// Each function of the C interface with a null pointer where one must be
// given: VARNEL_ERR_NULL_ARGUMENT, whether OpenSSL can be used or not.
bool cNullArgumentsAreTold()
{
    static const unsigned char byte = 0x30;
    unsigned char out[VARNEL_KEY_BLOCK_SIZE];
    const varnel_status statuses[] = {
        varnel_key_hash_file(nullptr, out),         varnel_key_hash_file("k.pem", nullptr),
        varnel_key_block_file(nullptr, out),        varnel_key_hash_pem(nullptr, 1, out),
        varnel_key_hash_pem(&byte, 1, nullptr),     varnel_key_block_pem(nullptr, 1, out),
        varnel_key_hash_der(nullptr, 1, out),       varnel_key_block_der(&byte, 1, nullptr),
        varnel_key_hash_modulus(nullptr, 1, out),   varnel_key_block_modulus(&byte, 1, nullptr),
        varnel_key_hash_pkey(nullptr, out),         varnel_key_block_pkey(nullptr, out),
#if defined(_WIN32)
        varnel_key_hash_file_w(nullptr, out),       varnel_key_block_file_w(L"k.pem", nullptr),
#endif
    };
    for (varnel_status status : statuses)
        if (status != VARNEL_ERR_NULL_ARGUMENT)
            return false;
    return true;
}

// After OpenSSL's cleanup: every operation answers, none touches OpenSSL.
void callsAfterCleanup(RSA *key)
{
    unsigned char buffer[16];
    std::memset(buffer, 0xA5, sizeof buffer);
    unsigned char *keyHash = buffer;
    require(KeyHashHelper::GeneratePublicKeyHashFromPublicKey(key, keyHash) == KeyHashHelper::CryptoFailure,
            "a key object after the cleanup gives CryptoFailure");
    require(buffer[0] == 0xA5 && buffer[15] == 0xA5, "the buffer is left alone");
    // Null arguments need no OpenSSL: they are told as at any other time.
    unsigned char *noBuffer = nullptr;
    require(KeyHashHelper::GeneratePublicKeyHashFromPublicKey(nullptr, keyHash) == KeyHashHelper::NullKey,
            "no key object after the cleanup gives NullKey");
    require(KeyHashHelper::GeneratePublicKeyHashFromPublicKey(key, noBuffer) == KeyHashHelper::NullKey,
            "no key hash buffer after the cleanup gives NullKey");
    require(buffer[0] == 0xA5 && buffer[15] == 0xA5, "the buffer is left alone");
    require(fromFile() == QLatin1String(kZeroText), "a key file after the cleanup gives the zero text");
    require(fromBuffer() == QLatin1String(kZeroText), "a buffer after the cleanup gives the zero text");
    require(KeyHashHelper::getKeyHash(QStringLiteral("no such file.pem")).isNull(),
            "a missing file still gives the null text");
    require(KeyHashHelper::getKeyHashFromBinaryKey(nullptr, 16).isNull(), "no buffer still gives the null text");
    unsigned char digest[32];
    require(!KeyHashHelper::simpleSHA256(buffer, sizeof buffer, digest), "no digest after the cleanup");
    require(cAnswersAfterCleanup(cFile()), "the C interface's key file call after the cleanup");
    require(cAnswersAfterCleanup(cPem()), "the C interface's PEM call after the cleanup");
    require(varnel_key_hash_file("no such file.pem", buffer) == VARNEL_ERR_CANNOT_OPEN,
            "a missing file is still told by the C interface");
    require(cNullArgumentsAreTold(), "null arguments to the C interface after the cleanup");
}

// Calls that must simply work: the library's own use of OpenSSL has no
// exit-time cleanup.
void callsThatWork()
{
    require(fromFile().toStdString() == expectedHash, "the key file gives its hash");
    require(fromBuffer().toStdString() == expectedHash, "the buffer gives its hash");
    require(givesTheHash(cFile()), "the C interface gives the key file's hash");
    require(givesTheHash(cPem()), "the C interface gives the PEM text's hash");
}

RSA *hostKey = nullptr;

void atExitAfterOpenSslsCleanup()
{
    callsAfterCleanup(hostKey);
    std::fputs("exit handler: answered\n", stderr);
}

// A global object of the host whose destructor calls the library.
struct CallsInDestructor {
    bool armed = false;
    ~CallsInDestructor()
    {
        if (!armed)
            return;
        unsigned char buffer[16] = {};
        unsigned char *keyHash = buffer;
        const int result = KeyHashHelper::GeneratePublicKeyHashFromPublicKey(hostKey, keyHash);
        require(result == KeyHashHelper::KeyHashWritten || result == KeyHashHelper::CryptoFailure,
                "a call from a global destructor gives a result");
        const QString file = fromFile();
        require(file.toStdString() == expectedHash || file == QLatin1String(kZeroText),
                "the key file from a global destructor gives its hash or the zero text");
        const CAnswer c = cFile();
        require(givesTheHash(c) || (c.status == VARNEL_ERR_OPENSSL && c.hash == "untouched"),
                "the C interface from a global destructor gives the hash or VARNEL_ERR_OPENSSL");
        std::fputs("global destructor: answered\n", stderr);
    }
} callsInDestructor;

// Threads that hash without pause; main returns while they run. Four call
// libVarnel, two the C interface.
void startHashingThreads()
{
    constexpr int kThreads = 6;
    std::atomic<int> started{0};
    for (int t = 0; t < kThreads; ++t) {
        std::thread([&started, t] {
            ++started;
            for (;;) {
                const std::string text = t < 4 ? (t % 2 ? fromFile() : fromBuffer()).toStdString()
                                               : (t % 2 ? cFile() : cPem()).hash;
                if (text != expectedHash) {
                    std::fprintf(stderr, "a hashing thread got '%s'\n", text.c_str());
                    require(false, "a hashing thread gets the hash");
                }
            }
        }).detach();
    }
    while (started < kThreads)
        std::this_thread::yield();
    // Let every thread get well inside its calls.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const std::string mode = argv[1];
    keyPath = argv[2];
    expectedHash = argv[3];
    std::ifstream in(keyPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    keyText = text.str();

    if (mode == "cipher-table") {
        // A fresh host: one call with no key object fills OpenSSL's whole
        // cipher table, not AES-256-CBC alone. OBJ_NAME_get fills nothing.
        unsigned char buffer[16];
        unsigned char *keyHash = buffer;
        require(OBJ_NAME_get("AES-128-GCM", OBJ_NAME_TYPE_CIPHER_METH) == nullptr, "a fresh table is empty");
        require(KeyHashHelper::GeneratePublicKeyHashFromPublicKey(nullptr, keyHash) == KeyHashHelper::NullKey,
                "no key object gives NullKey");
        for (const char *name : {"AES-256-CBC", "aes-256-cbc", "AES-128-GCM", "ChaCha20-Poly1305", "DES-EDE3-CBC",
                                 "aes-192-ctr"})
            require(OBJ_NAME_get(name, OBJ_NAME_TYPE_CIPHER_METH) != nullptr, name);
        return 0;
    }
    if (mode == "after-cleanup") {
        // The host ends OpenSSL itself, then calls the library. The key object
        // outlives OpenSSL (it cannot be released any more): a global keeps it
        // reachable for leak checkers.
        hostKey = parsedKey();
        callsThatWork();
        OPENSSL_cleanup();
        callsAfterCleanup(hostKey);
        return 0;
    }
    if (mode == "exit-handler") {
        // Registered before the host's first use of OpenSSL, so it runs after
        // the cleanup that OpenSSL registers then.
        std::atexit(atExitAfterOpenSslsCleanup);
        hostKey = parsedKey();
        callsThatWork();
        return 0;
    }
    if (mode == "global-destructor") {
        hostKey = parsedKey();
        callsThatWork();
        callsInDestructor.armed = true;
        return 0;
    }
    if (mode == "threads") {
        startHashingThreads();
        return 0;
    }
    if (mode == "threads-host-without-atexit") {
        // A host that uses OpenSSL itself, the way docs/robustness.md says.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        RSA *key = parsedKey();
        require(key != nullptr, "the host reads the key itself");
        RSA_free(key);
        startHashingThreads();
        return 0;
    }
    return 2;
}
