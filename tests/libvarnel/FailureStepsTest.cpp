// SPDX-License-Identifier: Apache-2.0
// Each step of libVarnel that can fail, made to fail by an interposer of the
// OpenSSL function that it calls, and the answer it must give; and the two
// things that no call may do to its host: take entries off OpenSSL's error
// queue, or write to standard error.
//
// On ELF systems a function that the program defines takes the place of the
// library function of that name for the shared libraries too, libVarnel
// among them; each interposer fails the next call only, then passes on to
// OpenSSL's own function.

#include "CapturedOutput.h"
#include "OpenSslOwners.h"
#include "TestData.h"

#include <KeyHashHelper.h>

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include <dlfcn.h>

namespace {

enum class Step { None, KeyObject, MemoryStream, DigestInit, DigestUpdate };

// The step whose next call fails, and whether it did.
thread_local Step failing = Step::None;
thread_local bool failed = false;

bool failsNow(Step step)
{
    if (failing != step)
        return false;
    failing = Step::None;
    failed = true;
    return true;
}

template <typename Function>
Function *openSsls(const char *name)
{
    return reinterpret_cast<Function *>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

RSA *RSA_new(void)
{
    static auto *const real = openSsls<RSA *()>("RSA_new");
    return failsNow(Step::KeyObject) ? nullptr : real();
}

BIO *BIO_new_mem_buf(const void *data, int length)
{
    static auto *const real = openSsls<BIO *(const void *, int)>("BIO_new_mem_buf");
    return failsNow(Step::MemoryStream) ? nullptr : real(data, length);
}

int SHA256_Init(SHA256_CTX *context)
{
    static auto *const real = openSsls<int(SHA256_CTX *)>("SHA256_Init");
    return failsNow(Step::DigestInit) ? 0 : real(context);
}

int SHA256_Update(SHA256_CTX *context, const void *data, size_t length)
{
    static auto *const real = openSsls<int(SHA256_CTX *, const void *, size_t)>("SHA256_Update");
    return failsNow(Step::DigestUpdate) ? 0 : real(context, data, length);
}

} // extern "C"

namespace {

const char *nameOf(Step step)
{
    switch (step) {
    case Step::None:
        return "nothing fails";
    case Step::KeyObject:
        return "the key object cannot be made";
    case Step::MemoryStream:
        return "the memory stream cannot be made";
    case Step::DigestInit:
        return "the digest cannot start";
    case Step::DigestUpdate:
        return "the digest cannot take the block";
    }
    return "?";
}

// The answer of a key source: "hash", "zero text" or "null text".
std::string answerOf(const QString &text, const std::string &expected)
{
    if (text.isNull())
        return "null text";
    if (text == testdata::zeroText())
        return "zero text";
    return text.toStdString() == expected ? "hash" : "WRONG text " + text.toStdString();
}

// Runs `call` with `step` failing, and says whether the step was reached.
template <typename Call>
bool runFailing(Step step, Call call)
{
    failed = false;
    failing = step;
    call();
    failing = Step::None;
    return failed || step == Step::None;
}

} // namespace

TEST(FailureSteps, KeySourcesAnswerEachFailedStep)
{
    const std::string path = testdata::keyPath("rsa2048.pem");
    const std::string pem = testdata::readFile(path);
    const std::string expected = testdata::expectedHashOf("rsa2048.pem");
    const struct {
        Step step;
        const char *file;    // what getKeyHash gives; null: the step is not taken
        const char *buffer;  // what getKeyHashFromBinaryKey gives
    } cases[] = {
        {Step::None, "hash", "hash"},
        {Step::KeyObject, "null text", "null text"},
        {Step::MemoryStream, nullptr, "zero text"},
        {Step::DigestInit, "zero text", "zero text"},
        {Step::DigestUpdate, "zero text", "zero text"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(nameOf(c.step));
        QString fromFile;
        QString fromBuffer;
        const bool fileReached = runFailing(c.step, [&] { fromFile = KeyHashHelper::getKeyHash(QString::fromStdString(path)); });
        const bool bufferReached = runFailing(c.step, [&] {
            fromBuffer = KeyHashHelper::getKeyHashFromBinaryKey(pem.data(), static_cast<unsigned int>(pem.size()));
        });
        ERR_clear_error();
        if (c.file) {
            EXPECT_TRUE(fileReached);
            EXPECT_EQ(answerOf(fromFile, expected), c.file);
        } else {
            EXPECT_FALSE(fileReached);
        }
        EXPECT_TRUE(bufferReached);
        EXPECT_EQ(answerOf(fromBuffer, expected), c.buffer);
    }
}

// A failed digest step gives false and leaves the digest buffer as it was;
// the key hash computation then leaves the key hash buffer alone.
TEST(FailureSteps, DigestStepsThatFailWriteNothing)
{
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    const varnel::BioPtr stream(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    const varnel::RsaPtr key(PEM_read_bio_RSA_PUBKEY(stream.get(), nullptr, nullptr, nullptr));
    ASSERT_TRUE(key);
    for (const Step step : {Step::DigestInit, Step::DigestUpdate}) {
        SCOPED_TRACE(nameOf(step));
        unsigned char data[] = "abc";
        unsigned char digest[32];
        std::memset(digest, 0xA5, sizeof digest);
        bool result = true;
        EXPECT_TRUE(runFailing(step, [&] { result = KeyHashHelper::simpleSHA256(data, 3, digest); }));
        EXPECT_FALSE(result);
        EXPECT_TRUE(std::all_of(std::begin(digest), std::end(digest), [](unsigned char b) { return b == 0xA5; }));

        unsigned char buffer[KeyHashHelper::KeyHashSize];
        std::memset(buffer, 0xA5, sizeof buffer);
        unsigned char *keyHash = buffer;
        int status = 0;
        EXPECT_TRUE(runFailing(step, [&] {
            status = KeyHashHelper::GeneratePublicKeyHashFromPublicKey(key.get(), keyHash);
        }));
        EXPECT_EQ(status, KeyHashHelper::CryptoFailure);
        EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](unsigned char b) { return b == 0xA5; }));
    }
}

// Every operation, with inputs that succeed and inputs that fail, leaves an
// entry that the host put on OpenSSL's error queue where it was (the oldest
// one still), and writes nothing to standard error.
TEST(FailureSteps, CallsLeaveTheErrorQueueAndStandardErrorAlone)
{
    const std::string good = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    const std::string ec = testdata::readFile(testdata::keyPath("ec-p256.pem"));
    const std::string encrypted = testdata::readFile(testdata::keyPath("rsa2048-encrypted-headers.pem"));
    const varnel::BioPtr stream(BIO_new_mem_buf(good.data(), static_cast<int>(good.size())));
    const varnel::RsaPtr key(PEM_read_bio_RSA_PUBKEY(stream.get(), nullptr, nullptr, nullptr));
    ASSERT_TRUE(key);
    const BIGNUM *n = nullptr;
    RSA_get0_key(key.get(), &n, nullptr, nullptr);
    const auto buffer = [](const std::string &text) {
        return KeyHashHelper::getKeyHashFromBinaryKey(text.data(), static_cast<unsigned int>(text.size()));
    };
    const auto file = [](const std::string &name) {
        return KeyHashHelper::getKeyHash(QString::fromStdString(testdata::keyPath(name)));
    };
    const struct {
        const char *what;
        std::function<void()> call;
    } calls[] = {
        {"a key file", [&] { file("rsa2048.pem"); }},
        {"a file without a key", [&] { file("ec-p256.pem"); }},
        {"a missing file", [&] { file("no-such-file.pem"); }},
        {"a broken file", [&] { file("broken.pem"); }},
        {"a key in memory", [&] { buffer(good); }},
        {"an EC key in memory", [&] { buffer(ec); }},
        {"an encrypted block in memory", [&] { buffer(encrypted); }},
        {"a key object", [&] {
             unsigned char hash[KeyHashHelper::KeyHashSize];
             unsigned char *out = hash;
             KeyHashHelper::GeneratePublicKeyHashFromPublicKey(key.get(), out);
         }},
        {"no key object", [&] {
             unsigned char hash[KeyHashHelper::KeyHashSize];
             unsigned char *out = hash;
             KeyHashHelper::GeneratePublicKeyHashFromPublicKey(nullptr, out);
         }},
        {"Np", [&] {
             const varnel::BignumPtr np(BN_new());
             KeyHashHelper::calculate_np(np.get(), n);
         }},
        {"a digest", [&] {
             unsigned char digest[32];
             KeyHashHelper::simpleSHA256(const_cast<char *>(good.data()), good.size(), digest);
         }},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.what);
        ERR_clear_error();
        ERR_put_error(ERR_LIB_USER, 0, 42, __FILE__, __LINE__);
        const unsigned long hosts = ERR_peek_error();
        ASSERT_NE(hosts, 0u);
        testing::internal::CaptureStderr();
        c.call();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(ERR_peek_error(), hosts);
    }
    ERR_clear_error();
}
