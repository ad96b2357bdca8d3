// SPDX-License-Identifier: Apache-2.0
// The C interface (varnel.h): key hashes and blocks against the independent
// computation, every status of the inputs it refuses, output written only on
// success, and agreement with libVarnel's key sources on every input that
// both read.

#include "CInterfaceCalls.h"
#include "OpenSslOwners.h"
#include "TestData.h"

#include <KeyHashHelper.h>
#include <varnel.h>

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include "Process.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

using testcapi::Call;
using testcapi::Outcome;
using testcapi::runBoth;

namespace {

const std::string kDataDir = VARNEL_TEST_DATA_DIR;

std::string keyFile(const std::string &name)
{
    return testdata::keyPath(name);
}

std::string bytesOf(const std::string &name)
{
    return testdata::readFile(testdata::keyPath(name));
}

// The status that a refusal of expected.txt stands for.
varnel_status statusOfRefusal(const std::string &expected)
{
    if (expected == "refused:np-too-large")
        return VARNEL_ERR_MODULUS_TOO_SHORT;
    if (expected == "refused:modulus-too-long")
        return VARNEL_ERR_MODULUS_TOO_LONG;
    ADD_FAILURE() << "unknown refusal " << expected;
    return VARNEL_OK;
}

// Both functions of `call` give `expected`: 32 hex digits, or a refusal of
// expected.txt ("refused:...").
void expectResult(const Call &call, const std::string &expected)
{
    const Outcome outcome = runBoth(call);
    if (expected.rfind("refused:", 0) == 0) {
        const varnel_status status = statusOfRefusal(expected);
        EXPECT_EQ(outcome.status, status);
        EXPECT_EQ(outcome.blockStatus, status);
        EXPECT_TRUE(outcome.hashUntouched);
        EXPECT_TRUE(outcome.blockUntouched);
        return;
    }
    EXPECT_EQ(outcome.status, VARNEL_OK);
    EXPECT_EQ(outcome.blockStatus, VARNEL_OK);
    EXPECT_EQ(outcome.hashHex, expected);
    EXPECT_EQ(outcome.blockDigestHex, expected);
}

// Both functions of `call` refuse with `status` and leave their output alone.
void expectRefusal(const Call &call, varnel_status status)
{
    const Outcome outcome = runBoth(call);
    EXPECT_EQ(outcome.status, status) << varnel_status_text(outcome.status);
    EXPECT_EQ(outcome.blockStatus, status) << varnel_status_text(outcome.blockStatus);
    EXPECT_TRUE(outcome.hashUntouched);
    EXPECT_TRUE(outcome.blockUntouched);
}

std::vector<unsigned char> bytesOfHex(const std::string &hex)
{
    const std::string even = hex.size() % 2 ? "0" + hex : hex;
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i < even.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(even.substr(i, 2), nullptr, 16)));
    return bytes;
}

varnel::EvpPkeyPtr publicKeyOf(const std::string &pem)
{
    const varnel::BioPtr stream(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return varnel::EvpPkeyPtr(PEM_read_bio_PUBKEY(stream.get(), nullptr, nullptr, nullptr));
}

// The key object of `rsa` as OpenSSL's older interface builds it, with the
// given key type (RSA or RSA-PSS).
varnel::EvpPkeyPtr legacyKeyOf(const RSA *rsa, int type)
{
    varnel::EvpPkeyPtr key(EVP_PKEY_new());
    varnel::RsaPtr copy(RSAPublicKey_dup(const_cast<RSA *>(rsa)));
    if (!key || !copy || !EVP_PKEY_assign(key.get(), type, copy.get()))
        return nullptr;
    (void)copy.release(); // now the key's
    return key;
}

// The public key in DER, to see that a call left the key object as it was.
std::string derOf(const EVP_PKEY *key)
{
    unsigned char *der = nullptr;
    const int size = i2d_PUBKEY(const_cast<EVP_PKEY *>(key), &der);
    if (size <= 0)
        return {};
    const varnel::OpenSslMemPtr<unsigned char> owned(der);
    return std::string(reinterpret_cast<const char *>(der), static_cast<std::size_t>(size));
}

// An RSA key object with the modulus `n` and the exponent 65537.
varnel::EvpPkeyPtr rsaKeyOf(BN_ULONG n)
{
    varnel::RsaPtr rsa(RSA_new());
    varnel::BignumPtr modulus(BN_new());
    varnel::BignumPtr exponent(BN_new());
    if (!rsa || !modulus || !exponent || !BN_set_word(modulus.get(), n) || !BN_set_word(exponent.get(), 65537)
        || !RSA_set0_key(rsa.get(), modulus.get(), exponent.get(), nullptr))
        return nullptr;
    (void)modulus.release(); // now the key's
    (void)exponent.release();
    return legacyKeyOf(rsa.get(), EVP_PKEY_RSA);
}

// The null text and the zero text of libVarnel, as statuses of the C
// interface would show them.
std::string libVarnelView(const QString &text)
{
    if (text.isNull())
        return "null";
    if (text == testdata::zeroText())
        return "zero";
    return text.toStdString();
}

std::string libVarnelViewOf(const Outcome &outcome)
{
    switch (outcome.status) {
    case VARNEL_OK:
        return outcome.hashHex;
    case VARNEL_ERR_NULL_ARGUMENT:
    case VARNEL_ERR_CANNOT_OPEN:
    case VARNEL_ERR_NOT_REGULAR_FILE:
        return "null";
    default:
        return "zero";
    }
}

} // namespace

TEST(CInterface, KeysGiveTheIndependentHashesFromFileAndPem)
{
    for (const testdata::ExpectedKey &key : testdata::expectedKeys()) {
        SCOPED_TRACE(key.file);
        const std::string pem = bytesOf(key.file);
        expectResult(testcapi::fileCall(keyFile(key.file)), key.expected);
        expectResult(testcapi::pemCall(pem), key.expected);
    }
}

TEST(CInterface, DerAndKeyObjectsGiveTheModulusHash)
{
    const std::string expected = testdata::expectedHashOf("rsa2048.pem");
    const std::string der = bytesOf("rsa2048.der");
    expectResult(testcapi::derCall(der), expected);

    const varnel::EvpPkeyPtr parsed = publicKeyOf(bytesOf("rsa2048.pem"));
    ASSERT_TRUE(parsed);
    const varnel::RsaPtr rsa(EVP_PKEY_get1_RSA(parsed.get()));
    ASSERT_TRUE(rsa);
    const varnel::EvpPkeyPtr legacyRsa = legacyKeyOf(rsa.get(), EVP_PKEY_RSA);
    const varnel::EvpPkeyPtr legacyPss = legacyKeyOf(rsa.get(), EVP_PKEY_RSA_PSS);
    ASSERT_TRUE(legacyRsa && legacyPss);
    ASSERT_EQ(EVP_PKEY_base_id(legacyPss.get()), EVP_PKEY_RSA_PSS);
    const struct {
        const char *name;
        const EVP_PKEY *key;
    } keys[] = {{"parsed RSA", parsed.get()}, {"RSA", legacyRsa.get()}, {"RSA-PSS", legacyPss.get()}};
    for (const auto &key : keys) {
        SCOPED_TRACE(key.name);
        const std::string before = derOf(key.key);
        expectResult(testcapi::pkeyCall(key.key), expected);
        EXPECT_EQ(derOf(key.key), before) << "the key object was changed";
    }
}

// Each modulus of expected.txt, as its shortest bytes and with zero bytes in
// front: the block holds N from byte 0 and Np at the end, and the key hash is
// the independent one.
TEST(CInterface, ModuliGiveTheIndependentBlocks)
{
    for (const testdata::ExpectedModulus &m : testdata::expectedModuli()) {
        SCOPED_TRACE(m.modulusHex.substr(0, 16) + "... (" + std::to_string(m.modulusBytes()) + " bytes)");
        const std::vector<unsigned char> n = bytesOfHex(m.modulusHex);
        for (const std::size_t zeros : {0, 1, 300}) {
            SCOPED_TRACE(std::to_string(zeros) + " leading zero bytes");
            std::vector<unsigned char> bytes(zeros, 0);
            bytes.insert(bytes.end(), n.begin(), n.end());
            const Call call = testcapi::modulusCall(bytes.data(), bytes.size());
            expectResult(call, m.expected);
            if (!m.hashable())
                continue;
            std::vector<unsigned char> block(VARNEL_KEY_BLOCK_SIZE, 0);
            const std::vector<unsigned char> np = bytesOfHex(m.npHex);
            std::copy(n.begin(), n.end(), block.begin());
            std::copy(np.begin(), np.end(), block.end() - static_cast<std::ptrdiff_t>(np.size()));
            EXPECT_EQ(runBoth(call).block, block);
        }
    }
}

TEST(CInterface, ModuliWithoutAKeyHash)
{
    const std::vector<unsigned char> zeros(256, 0);
    const unsigned char one[] = {1};
    expectRefusal(testcapi::modulusCall(one, 1), VARNEL_ERR_MODULUS_TOO_SHORT);
    expectRefusal(testcapi::modulusCall(zeros.data(), zeros.size()), VARNEL_ERR_MODULUS_TOO_SHORT);
}

// Every input that the C interface refuses, through both of its functions.
TEST(CInterface, RefusedInputsGiveTheirStatusAndWriteNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    // 16 MiB is the most a key file may hold: one byte more is too large.
    const auto sized = [&](const char *name, qint64 size) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
        return file.fileName().toStdString();
    };
    const std::string largest = sized("largest.pem", qint64(16) << 20);
    const std::string tooLarge = sized("too-large.pem", (qint64(16) << 20) + 1);

    const std::string der = bytesOf("rsa2048.der");
    const std::string derWithTrailingByte = der + '\0';
    const std::string derCut = der.substr(0, der.size() - 1);
    const std::string pkcs1Der = bytesOf("rsa2048-pkcs1.der");
    const std::string pem = bytesOf("rsa2048.pem");

    const varnel::EvpPkeyPtr ec = publicKeyOf(bytesOf("ec-p256.pem"));
    const varnel::EvpPkeyPtr empty(EVP_PKEY_new());
    ASSERT_TRUE(ec && empty);
    // A key whose modulus is 0: as a key object and as its DER.
    const varnel::EvpPkeyPtr zeroModulus = rsaKeyOf(0);
    ASSERT_TRUE(zeroModulus);
    const std::string zeroModulusDer = derOf(zeroModulus.get());
    ASSERT_FALSE(zeroModulusDer.empty());
    // libVarnel reads the first PUBLIC KEY block only, whatever follows it.
    const std::string ecThenRsa = bytesOf("ec-p256.pem") + pem;

    struct Case {
        std::string name;
        Call call;
        varnel_status status;
    };
    std::vector<Case> cases = {
        {"missing file", testcapi::fileCall(keyFile("no-such-file.pem")), VARNEL_ERR_CANNOT_OPEN},
        {"empty path", testcapi::fileCall(""), VARNEL_ERR_CANNOT_OPEN},
        {"file in a missing folder", testcapi::fileCall(folder + "/none/rsa2048.pem"), VARNEL_ERR_CANNOT_OPEN},
        {"directory", testcapi::fileCall(folder), VARNEL_ERR_NOT_REGULAR_FILE},
        {"file over 16 MiB", testcapi::fileCall(tooLarge), VARNEL_ERR_TOO_LARGE},
        {"file of 16 MiB", testcapi::fileCall(largest), VARNEL_ERR_NO_RSA_KEY},
        {"DER with a trailing byte", testcapi::derCall(derWithTrailingByte), VARNEL_ERR_NO_RSA_KEY},
        {"DER cut short", testcapi::derCall(derCut), VARNEL_ERR_NO_RSA_KEY},
        {"PKCS #1 DER", testcapi::derCall(pkcs1Der), VARNEL_ERR_NO_RSA_KEY},
        {"PEM given as DER", testcapi::derCall(pem), VARNEL_ERR_NO_RSA_KEY},
        {"EC key object", testcapi::pkeyCall(ec.get()), VARNEL_ERR_NO_RSA_KEY},
        {"key object without a key", testcapi::pkeyCall(empty.get()), VARNEL_ERR_NO_RSA_KEY},
        {"key object with a modulus of 0", testcapi::pkeyCall(zeroModulus.get()), VARNEL_ERR_MODULUS_TOO_SHORT},
        {"DER with a modulus of 0", testcapi::derCall(zeroModulusDer), VARNEL_ERR_MODULUS_TOO_SHORT},
        {"an EC key's PUBLIC KEY block, then an RSA key's", testcapi::pemCall(ecThenRsa), VARNEL_ERR_NO_RSA_KEY},
    };
    // Files and buffers of every form that holds no readable RSA public key,
    // and the keys without a key hash.
    const struct {
        const char *file;
        varnel_status status;
    } files[] = {
        {"rsa2048-pkcs1.pem", VARNEL_ERR_NO_RSA_KEY},
        {"rsa2048-private.pem", VARNEL_ERR_NO_RSA_KEY},
        {"rsa2048-private-traditional.pem", VARNEL_ERR_NO_RSA_KEY},
        {"rsa2048-cert.pem", VARNEL_ERR_NO_RSA_KEY},
        {"rsa2048-encrypted.pem", VARNEL_ERR_NO_RSA_KEY},
        {"rsa2048-encrypted-traditional.pem", VARNEL_ERR_NO_RSA_KEY},
        {"ec-p256.pem", VARNEL_ERR_NO_RSA_KEY},
        {"rsa2048.der", VARNEL_ERR_NO_RSA_KEY},
        {"broken.pem", VARNEL_ERR_NO_RSA_KEY},
        {"empty.pem", VARNEL_ERR_NO_RSA_KEY},
        {"no-key.txt", VARNEL_ERR_NO_RSA_KEY},
        {"rsa2048-encrypted-headers.pem", VARNEL_ERR_ENCRYPTED},
        {"rsa2048-encrypted-empty-pass-phrase.pem", VARNEL_ERR_ENCRYPTED},
        {"rsa1024.pem", VARNEL_ERR_MODULUS_TOO_SHORT},
        {"rsa2020.pem", VARNEL_ERR_MODULUS_TOO_SHORT},
        {"rsa3072.pem", VARNEL_ERR_MODULUS_TOO_LONG},
        {"rsa4096.pem", VARNEL_ERR_MODULUS_TOO_LONG},
    };
    std::vector<std::string> buffers;
    buffers.reserve(std::size(files));
    for (const auto &file : files) {
        buffers.push_back(bytesOf(file.file));
        cases.push_back({std::string(file.file) + " (file)", testcapi::fileCall(keyFile(file.file)), file.status});
        cases.push_back({std::string(file.file) + " (PEM)", testcapi::pemCall(buffers.back()), file.status});
    }
#ifndef _WIN32
    // Neither waited for nor read.
    const std::string fifo = folder + "/fifo.pem";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({"FIFO", testcapi::fileCall(fifo), VARNEL_ERR_NOT_REGULAR_FILE});
    cases.push_back({"device", testcapi::fileCall("/dev/zero"), VARNEL_ERR_NOT_REGULAR_FILE});
#endif

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectRefusal(c.call, c.status);
    }
}

#ifndef _WIN32
// The system's reason, as the file functions leave it for a refused file.
unsigned long systemReasonAfter(varnel_status (*function)(const char *, unsigned char *), const std::string &path,
                                varnel_status &status)
{
    unsigned char out[VARNEL_KEY_BLOCK_SIZE];
    errno = 0;
    status = function(path.c_str(), out);
    return static_cast<unsigned long>(errno);
}
#else
template <typename Char>
unsigned long systemReasonAfter(varnel_status (*function)(const Char *, unsigned char *),
                                const std::basic_string<Char> &path, varnel_status &status)
{
    unsigned char out[VARNEL_KEY_BLOCK_SIZE];
    SetLastError(0);
    status = function(path.c_str(), out);
    return GetLastError();
}
#endif

// A file that cannot be opened keeps the system's reason where a host reads
// the reason of its own failed open: errno on POSIX systems, GetLastError()
// on Windows.
TEST(CInterface, CannotOpenKeepsTheSystemsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::string key = folder + "/key.pem";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(keyFile("rsa2048.pem")), QString::fromStdString(key)));
    struct Case {
        const char *name;
        std::string path;
        unsigned long reason;
    };
#ifndef _WIN32
    const std::string loop = folder + "/loop.pem";
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    const std::string unreadable = folder + "/unreadable.pem";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(key), QString::fromStdString(unreadable)));
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const std::vector<Case> cases = {
        {"missing file", folder + "/none.pem", ENOENT},
        {"file in a missing folder", folder + "/none/key.pem", ENOENT},
        {"empty path", "", ENOENT},
        {"a file taken for a folder", key + "/key.pem", ENOTDIR},
        {"symbolic link to itself", loop, ELOOP},
        {"name longer than the system takes", folder + "/" + std::string(300, 'k') + ".pem", ENAMETOOLONG},
    };
#else
    const std::vector<Case> cases = {
        {"missing file", folder + "/none.pem", ERROR_FILE_NOT_FOUND},
        {"file in a missing folder", folder + "/none/key.pem", ERROR_PATH_NOT_FOUND},
        {"empty path", "", ERROR_INVALID_NAME},
        {"name that is not UTF-8", folder + "/\xFF.pem", ERROR_INVALID_NAME},
    };
#endif
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (auto function : {varnel_key_hash_file, varnel_key_block_file}) {
            varnel_status status = VARNEL_OK;
            EXPECT_EQ(systemReasonAfter(function, c.path, status), c.reason);
            EXPECT_EQ(status, VARNEL_ERR_CANNOT_OPEN);
        }
    }
#ifndef _WIN32
    // No permission: as root, the calls run as nobody, whom the mode keeps out.
    const testprocess::Result asNobody = testprocess::runForked([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 2;
        for (auto function : {varnel_key_hash_file, varnel_key_block_file}) {
            varnel_status status = VARNEL_OK;
            if (systemReasonAfter(function, unreadable, status) != EACCES || status != VARNEL_ERR_CANNOT_OPEN)
                return 1;
        }
        return 0;
    });
    EXPECT_EQ(asNobody.exitStatus, 0) << "1: not EACCES and VARNEL_ERR_CANNOT_OPEN; 2: cannot become nobody";
#else
    // The UTF-16 functions, also with a name that is not valid UTF-16.
    const std::wstring missing = QString::fromStdString(folder + "/none.pem").toStdWString();
    const std::wstring unpaired = QString::fromStdString(folder).toStdWString() + L"/\xD800.pem";
    for (auto function : {varnel_key_hash_file_w, varnel_key_block_file_w}) {
        varnel_status status = VARNEL_OK;
        EXPECT_EQ(systemReasonAfter(function, missing, status), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(status, VARNEL_ERR_CANNOT_OPEN);
        EXPECT_EQ(systemReasonAfter(function, unpaired, status), static_cast<unsigned long>(ERROR_INVALID_NAME));
        EXPECT_EQ(status, VARNEL_ERR_CANNOT_OPEN);
    }
#endif
}

// One rule for the pointers of every function: a null pointer where one is
// needed (a path, a key object, an output, the bytes of an input longer than
// 0) is VARNEL_ERR_NULL_ARGUMENT. The bytes of an empty input are never read,
// so with a length of 0 a null pointer is the same empty input as any other.
TEST(CInterface, NullPointersFollowOneRuleInEveryFunction)
{
    const std::string pem = bytesOf("rsa2048.pem");
    const std::string der = bytesOf("rsa2048.der");
    const std::string path = keyFile("rsa2048.pem");
    const unsigned char modulus[] = {0x80, 0x01};
    const varnel::EvpPkeyPtr key = publicKeyOf(pem);
    ASSERT_TRUE(key);
    unsigned char hash[VARNEL_KEY_HASH_SIZE];
    unsigned char block[VARNEL_KEY_BLOCK_SIZE];

    // A null output, path or key object.
    const struct {
        const char *name;
        varnel_status status;
    } nulls[] = {
        {"hash_file(NULL, hash)", varnel_key_hash_file(nullptr, hash)},
        {"block_file(NULL, block)", varnel_key_block_file(nullptr, block)},
        {"hash_file(path, NULL)", varnel_key_hash_file(path.c_str(), nullptr)},
        {"block_file(path, NULL)", varnel_key_block_file(path.c_str(), nullptr)},
#ifdef _WIN32
        {"hash_file_w(NULL, hash)", varnel_key_hash_file_w(nullptr, hash)},
        {"block_file_w(NULL, block)", varnel_key_block_file_w(nullptr, block)},
        {"hash_file_w(path, NULL)", varnel_key_hash_file_w(L"rsa2048.pem", nullptr)},
        {"block_file_w(path, NULL)", varnel_key_block_file_w(L"rsa2048.pem", nullptr)},
#endif
        {"hash_pem(pem, n, NULL)", varnel_key_hash_pem(pem.data(), pem.size(), nullptr)},
        {"block_pem(pem, n, NULL)", varnel_key_block_pem(pem.data(), pem.size(), nullptr)},
        {"hash_pem(pem, 0, NULL)", varnel_key_hash_pem(pem.data(), 0, nullptr)},
        {"hash_der(der, n, NULL)", varnel_key_hash_der(der.data(), der.size(), nullptr)},
        {"block_der(der, n, NULL)", varnel_key_block_der(der.data(), der.size(), nullptr)},
        {"block_der(NULL, 0, NULL)", varnel_key_block_der(nullptr, 0, nullptr)},
        {"hash_modulus(modulus, n, NULL)", varnel_key_hash_modulus(modulus, sizeof modulus, nullptr)},
        {"block_modulus(modulus, n, NULL)", varnel_key_block_modulus(modulus, sizeof modulus, nullptr)},
        {"hash_modulus(NULL, 0, NULL)", varnel_key_hash_modulus(nullptr, 0, nullptr)},
        {"hash_pkey(NULL, hash)", varnel_key_hash_pkey(nullptr, hash)},
        {"block_pkey(NULL, block)", varnel_key_block_pkey(nullptr, block)},
        {"hash_pkey(key, NULL)", varnel_key_hash_pkey(key.get(), nullptr)},
        {"block_pkey(key, NULL)", varnel_key_block_pkey(key.get(), nullptr)},
    };
    for (const auto &call : nulls)
        EXPECT_EQ(call.status, VARNEL_ERR_NULL_ARGUMENT) << call.name;

    // The bytes of an input, through the hash and the block function: null
    // with bytes to read, and empty with and without an address.
    const struct {
        const char *name;
        Call call;
        varnel_status status;
    } inputs[] = {
        {"pem(NULL, 1)", testcapi::pemCall(nullptr, 1), VARNEL_ERR_NULL_ARGUMENT},
        {"pem(NULL, n)", testcapi::pemCall(nullptr, pem.size()), VARNEL_ERR_NULL_ARGUMENT},
        {"pem(NULL, 0)", testcapi::pemCall(nullptr, 0), VARNEL_ERR_NO_RSA_KEY},
        {"pem(pem, 0)", testcapi::pemCall(pem.data(), 0), VARNEL_ERR_NO_RSA_KEY},
        {"der(NULL, 1)", testcapi::derCall(nullptr, 1), VARNEL_ERR_NULL_ARGUMENT},
        {"der(NULL, n)", testcapi::derCall(nullptr, der.size()), VARNEL_ERR_NULL_ARGUMENT},
        {"der(NULL, 0)", testcapi::derCall(nullptr, 0), VARNEL_ERR_NO_RSA_KEY},
        {"der(der, 0)", testcapi::derCall(der.data(), 0), VARNEL_ERR_NO_RSA_KEY},
        {"modulus(NULL, 1)", testcapi::modulusCall(nullptr, 1), VARNEL_ERR_NULL_ARGUMENT},
        {"modulus(NULL, 2)", testcapi::modulusCall(nullptr, sizeof modulus), VARNEL_ERR_NULL_ARGUMENT},
        {"modulus(NULL, 0)", testcapi::modulusCall(nullptr, 0), VARNEL_ERR_MODULUS_TOO_SHORT},
        {"modulus(modulus, 0)", testcapi::modulusCall(modulus, 0), VARNEL_ERR_MODULUS_TOO_SHORT},
    };
    for (const auto &input : inputs) {
        SCOPED_TRACE(input.name);
        expectRefusal(input.call, input.status);
    }
}

// The PEM functions read what getKeyHashFromBinaryKey reads, and the file
// functions what getKeyHash reads: the same key hash, or no hash where
// libVarnel gives its null text (an input that was not read) or its zero text
// (one without a key hash). Every test key and every input of the tool's
// reader.
TEST(CInterface, AgreesWithLibVarnelOnEveryInput)
{
    std::vector<std::string> paths;
    for (const char *folder : {"keys", "reader"}) {
        const QDir dir(QString::fromStdString(kDataDir + "/" + folder));
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
            paths.push_back(dir.filePath(name).toStdString());
    }
    ASSERT_GT(paths.size(), 40u);
    paths.push_back(kDataDir + "/keys");
    paths.push_back(kDataDir + "/keys/no-such-file.pem");

    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        QFile file(QString::fromStdString(path));
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        QString libFile;
        QString libPem;
        testing::internal::CaptureStdout(); // libVarnel's message of a short modulus
        libFile = KeyHashHelper::getKeyHash(QString::fromStdString(path));
        if (file.isOpen())
            libPem = KeyHashHelper::getKeyHashFromBinaryKey(bytes.constData(), static_cast<unsigned int>(bytes.size()));
        testing::internal::GetCapturedStdout();

        EXPECT_EQ(libVarnelViewOf(runBoth(testcapi::fileCall(path))), libVarnelView(libFile));
        if (file.isOpen()) {
            const Call pem = testcapi::pemCall(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            EXPECT_EQ(libVarnelViewOf(runBoth(pem)), libVarnelView(libPem));
        }
    }
}

TEST(CInterface, PathBeyondAscii)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Cyrillic and CJK, as UTF-8.
    const QString path = dir.filePath(QString::fromUtf8("\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87-\xE9\x8D\xB5.pem"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(keyFile("rsa2048.pem")), path));
    expectResult(testcapi::fileCall(path.toUtf8().toStdString()), testdata::expectedHashOf("rsa2048.pem"));
}

// Nothing at all on either stream, whatever the input: also not the message
// that libVarnel prints for a short modulus.
TEST(CInterface, PrintsNothing)
{
    const std::string shortKey = bytesOf("rsa1024.pem");
    const unsigned char tooShort[] = {0x01, 0x00};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    runBoth(testcapi::fileCall(keyFile("rsa1024.pem")));
    runBoth(testcapi::pemCall(shortKey));
    runBoth(testcapi::modulusCall(tooShort, sizeof tooShort));
    runBoth(testcapi::fileCall(keyFile("rsa2048-encrypted-headers.pem")));
    runBoth(testcapi::fileCall(keyFile("no-such-file.pem")));
    runBoth(testcapi::fileCall(keyFile("rsa2048.pem")));
    std::fflush(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(CInterface, StatusTexts)
{
    const struct {
        varnel_status status;
        const char *text;
    } texts[] = {
        {VARNEL_OK, "the output was written"},
        {VARNEL_ERR_NULL_ARGUMENT, "a required argument is null"},
        {VARNEL_ERR_CANNOT_OPEN, "the file cannot be opened"},
        {VARNEL_ERR_NOT_REGULAR_FILE, "not a regular file"},
        {VARNEL_ERR_TOO_LARGE, "larger than any key file (16 MiB)"},
        {VARNEL_ERR_NO_RSA_KEY, "no RSA public key in it"},
        {VARNEL_ERR_ENCRYPTED, "the key is encrypted"},
        {VARNEL_ERR_MODULUS_TOO_SHORT, "the modulus is too short for a key hash (it must be above 2^2020)"},
        {VARNEL_ERR_MODULUS_TOO_LONG, "the modulus is too long for a key hash (it must have at most 2048 bits)"},
        {VARNEL_ERR_OPENSSL, "OpenSSL failed or cannot be used"},
        {VARNEL_ERR_NO_MATCH, "nothing in the tokens matches the URI"},
        {VARNEL_ERR_AMBIGUOUS, "the URI matches more than one key"},
        {VARNEL_ERR_TOKEN_FAILURE, "the PKCS #11 module or token failed or did not answer"},
        {VARNEL_ERR_BAD_URI, "not a usable pkcs11: URI"},
        {VARNEL_ERR_UNSUPPORTED, "PKCS #11 tokens cannot be used here"},
        // The value after the last, which C++ lets the enum hold (the C
        // host tries negative and large ones).
        {static_cast<varnel_status>(15), "unknown status"},
    };
    for (const auto &t : texts) {
        SCOPED_TRACE(static_cast<int>(t.status));
        ASSERT_NE(varnel_status_text(t.status), nullptr);
        EXPECT_STREQ(varnel_status_text(t.status), t.text);
        EXPECT_EQ(varnel_status_text(t.status), varnel_status_text(t.status)) << "not constant text";
    }
}

TEST(CInterface, VersionAndBuildDate)
{
    EXPECT_STREQ(varnel_version(), VARNEL_EXPECTED_VERSION);
    // The header's release is the library's, in each of its forms.
    EXPECT_STREQ(VARNEL_VERSION_STRING, VARNEL_EXPECTED_VERSION);
    EXPECT_EQ(varnel_version_number(), VARNEL_VERSION_NUMBER);
    const std::string parts = std::to_string(VARNEL_VERSION_MAJOR) + "." + std::to_string(VARNEL_VERSION_MINOR) + "."
                              + std::to_string(VARNEL_VERSION_PATCH) + "." + std::to_string(VARNEL_VERSION_TWEAK);
    EXPECT_EQ(parts, VARNEL_EXPECTED_VERSION);
    EXPECT_EQ(VARNEL_VERSION_NUMBER,
              ((VARNEL_VERSION_MAJOR * 100 + VARNEL_VERSION_MINOR) * 100 + VARNEL_VERSION_PATCH) * 100
                  + VARNEL_VERSION_TWEAK);
    // Taken at build time in UTC, in libVarnel's form (each library takes it
    // when it is built).
    EXPECT_TRUE(QString::fromUtf8(varnel_build_date())
                    .contains(QRegularExpression("^[A-Z][a-z]+day [A-Z][a-z]+ [1-9][0-9]?(st|nd|rd|th) [0-9]{4}, "
                                                 "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] UTC$")))
        << varnel_build_date();
    EXPECT_EQ(varnel_version(), varnel_version());
    EXPECT_EQ(varnel_build_date(), varnel_build_date());
}

#ifndef _WIN32

// Text of more than INT_MAX bytes (more than an OpenSSL memory stream holds)
// whose key begins past the first 2^31 bytes. One 64 MiB chunk of text
// without a key, mapped again and again, fills the first 2 GiB with little
// memory; a second chunk ends with the key.
TEST(CInterface, PemLongerThanIntMaxIsReadToItsKey)
{
    if (sizeof(void *) < 8)
        GTEST_SKIP() << "the address space cannot hold a buffer of 2 GiB";
    constexpr std::size_t kChunk = std::size_t(64) << 20;
    constexpr std::size_t kLength = (std::size_t(1) << 31) + kChunk;
    void *const area = mmap(nullptr, kLength, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED)
        GTEST_SKIP() << "cannot reserve 2 GiB of address space";
    char name[] = "/tmp/varnel-test-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    unlink(name);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(2 * kChunk)), 0);
    char *const chunks = static_cast<char *>(mmap(nullptr, 2 * kChunk, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ASSERT_NE(chunks, MAP_FAILED);
    // Lines of 63 letters; the key starts a line of its own.
    for (std::size_t i = 0; i < 2 * kChunk; ++i)
        chunks[i] = i % 64 == 63 ? '\n' : 'A';
    const std::string pem = bytesOf("rsa2048.pem");
    std::memcpy(chunks + 2 * kChunk - pem.size(), pem.data(), pem.size());
    chunks[2 * kChunk - pem.size() - 1] = '\n';
    munmap(chunks, 2 * kChunk);
    char *const bytes = static_cast<char *>(area);
    for (std::size_t offset = 0; offset < kLength; offset += kChunk) {
        const off_t from = offset + kChunk < kLength ? 0 : static_cast<off_t>(kChunk);
        ASSERT_NE(mmap(bytes + offset, kChunk, PROT_READ, MAP_SHARED | MAP_FIXED, fd, from), MAP_FAILED);
    }
    close(fd);

    unsigned char hash[VARNEL_KEY_HASH_SIZE];
    EXPECT_EQ(varnel_key_hash_pem(bytes, kLength, hash), VARNEL_OK);
    EXPECT_EQ(testdata::hexOf(hash, sizeof hash), testdata::expectedHashOf("rsa2048.pem"));
    // The same text without the last byte of its key's end line is not read
    // past its length.
    EXPECT_EQ(varnel_key_hash_pem(bytes, kLength - 2, hash), VARNEL_ERR_NO_RSA_KEY);
    munmap(area, kLength);
}

// Once OpenSSL has been cleaned up, every call that needs it says so, and
// none crashes; the texts stay. In a child, since OpenSSL cannot be used
// again in that process.
TEST(CInterface, AfterOpenSslCleanupCallsGiveTheOpenSslStatus)
{
    const std::string path = keyFile("rsa2048.pem");
    const std::string pem = bytesOf("rsa2048.pem");
    const std::string der = bytesOf("rsa2048.der");
    const varnel::EvpPkeyPtr key = publicKeyOf(pem);
    ASSERT_TRUE(key);
    const std::vector<unsigned char> n = bytesOfHex(testdata::expectedModuli().front().modulusHex);
    const testprocess::Result r = testprocess::runForked([&] {
        OPENSSL_cleanup();
        const Call calls[] = {
            testcapi::fileCall(path), testcapi::pemCall(pem), testcapi::derCall(der),
            testcapi::modulusCall(n.data(), n.size()), testcapi::pkeyCall(key.get()),
        };
        int wrong = 0;
        for (const Call &call : calls) {
            const Outcome outcome = runBoth(call);
            wrong += outcome.status != VARNEL_ERR_OPENSSL || outcome.blockStatus != VARNEL_ERR_OPENSSL
                     || !outcome.hashUntouched || !outcome.blockUntouched;
        }
        wrong += std::strcmp(varnel_version(), VARNEL_EXPECTED_VERSION) != 0;
        wrong += std::strcmp(varnel_status_text(VARNEL_ERR_OPENSSL), "OpenSSL failed or cannot be used") != 0;
        return wrong;
    });
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, 0) << "calls that did not give VARNEL_ERR_OPENSSL";
    EXPECT_EQ(r.out + r.err, "");
}

// A key with encryption headers is refused without a pass phrase being asked
// for: standard input stays unread.
TEST(CInterface, EncryptedKeysReadNoStandardInput)
{
    const std::string path = keyFile("rsa2048-encrypted-headers.pem");
    const std::string pem = bytesOf("rsa2048-encrypted-headers.pem");
    const std::string hostInput = "the host's own input\n";
    const testprocess::Result r = testprocess::runForked([&] {
        unsigned char hash[VARNEL_KEY_HASH_SIZE];
        const int file = varnel_key_hash_file(path.c_str(), hash);
        const int buffer = varnel_key_hash_pem(pem.data(), pem.size(), hash);
        std::string left;
        char chunk[256];
        for (ssize_t got; (got = read(0, chunk, sizeof chunk)) > 0;)
            left.append(chunk, static_cast<std::size_t>(got));
        std::fprintf(stderr, "%d %d [%s]", file, buffer, left.c_str());
        return 0;
    }, hostInput, /*newSession=*/true);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "6 6 [" + hostInput + "]");
    EXPECT_EQ(r.out, "");
}

#endif
