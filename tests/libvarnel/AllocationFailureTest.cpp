// SPDX-License-Identifier: Apache-2.0
// OpenSSL running out of memory at any point of a call. Every allocation that
// one call makes through OpenSSL is failed in turn, the first, the second, and
// so on to the last; each time the call must not crash, must give back every
// block and file it took, and must answer with the right hash, the zero text
// or the null text, never with another hash.
//
// OpenSSL 3.0's PEM reader keeps a few blocks for good at some of its own
// failure points. The same reader calls, made bare and failed in the same
// way, set the baseline that the library is held to.
//
// The key hash buffer comes from operator new[], not from OpenSSL; this
// program replaces that operator so that it can fail it as well (on ELF
// systems, where the program's operator serves the library too).

#include "OpenSslAllocations.h"
#include "CInterfaceCalls.h"
#include "CapturedOutput.h"
#include "TestData.h"

#include <KeyHashHelper.h>

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

// When set, the next operator new[] of this thread throws std::bad_alloc.
thread_local bool failNextArrayNew = false;

} // namespace

void *operator new[](std::size_t size)
{
    if (failNextArrayNew) {
        failNextArrayNew = false;
        throw std::bad_alloc();
    }
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete[](void *p) noexcept
{
    std::free(p);
}

void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using varnel::BioPtr;
using varnel::FilePtr;
using varnel::RsaPtr;

using testdata::kNpMessage;

// One call under test. It answers with a word for what it got ("hash", "zero
// text", ...), or with a text that starts with "WRONG" for an answer that no
// failure may cause.
using Call = std::function<std::string()>;

// What failing each allocation point of one call in turn gave.
struct Injection {
    std::int64_t points = 0;                 // allocation points of one call
    std::map<std::string, int> answers;      // answer -> number of points
    std::vector<std::int64_t> keptBlocks;    // at each point that kept any, sorted
    std::string keptWhere;                   // "k:blocks" for each such point
    int keptFiles = 0;

    // The points that gave `answer`.
    int count(const std::string &answer) const
    {
        const auto found = answers.find(answer);
        return found == answers.end() ? 0 : found->second;
    }

    std::string summary() const
    {
        std::ostringstream text;
        text << points << " allocation points:";
        for (const auto &answer : answers)
            text << " " << answer.second << " " << answer.first << ";";
        text << " blocks kept at " << keptBlocks.size() << " points";
        if (!keptBlocks.empty())
            text << " (point:blocks " << keptWhere << ")";
        return text.str();
    }
};

Injection failEachAllocationOf(const Call &call)
{
    // The first call fills OpenSSL's process-wide caches for good.
    call();
    ERR_clear_error();

    Injection injection;
    {
        const testalloc::AllocationProbe counter;
        call();
        injection.points = counter.allocations();
    }
    ERR_clear_error();

    for (std::int64_t k = 1; k <= injection.points; ++k) {
        const std::int64_t blocks = testalloc::liveBlocks();
        const int files = testalloc::openFileDescriptors();
        std::string answer;
        {
            const testalloc::AllocationProbe probe(k);
            answer = call();
            if (!probe.failed())
                answer = "WRONG: the call took another path and never reached the failure";
        }
        // A host may clear the error queue between calls; the library never does.
        ERR_clear_error();
        ++injection.answers[answer];
        if (const std::int64_t kept = testalloc::liveBlocks() - blocks) {
            injection.keptBlocks.push_back(kept);
            injection.keptWhere += (injection.keptWhere.empty() ? "" : " ") + std::to_string(k) + ":"
                                   + std::to_string(kept);
        }
        injection.keptFiles += testalloc::openFileDescriptors() - files;
    }
    std::sort(injection.keptBlocks.begin(), injection.keptBlocks.end());
    return injection;
}

void expectNoWrongAnswer(const Injection &injection)
{
    for (const auto &answer : injection.answers)
        EXPECT_NE(answer.first.rfind("WRONG", 0), 0u) << answer.second << " times: " << answer.first;
}

using testoutput::printedBy;

// The answer of a key source for a key whose hash is `expected` ("refused:..."
// when it has none). Only a key without a hash may print the message.
std::string judgeText(const QString &text, const std::string &printed, const std::string &expected)
{
    const bool hashable = expected.rfind("refused:", 0) != 0;
    const bool messageAllowed = expected == "refused:np-too-large";
    std::string answer;
    if (text.isNull())
        answer = "null text";
    else if (text == testdata::zeroText())
        answer = "zero text";
    else if (hashable && text.toStdString() == expected)
        answer = "hash";
    else
        return "WRONG text " + text.toStdString();
    if (printed.empty())
        return answer;
    if (printed == kNpMessage && messageAllowed && answer == "zero text")
        return "zero text after the message";
    return "WRONG: printed '" + printed + "' with the " + answer;
}

// The library's key sources, and the OpenSSL calls that they cannot do
// without, made bare: the empty key object, the memory stream over the
// buffer, and the PEM reader, of the buffer or of the key file's stream.
enum class Source { Buffer, File };

// The keys: a good one, one whose Np does not fit (it prints the message),
// and text that holds no readable key.
struct Key {
    const char *file;
    bool readable;
};
const Key kKeys[] = {{"rsa2048.pem", true}, {"rsa2020.pem", true}, {"rsa2048-pkcs1.pem", false}};

Call libraryCall(Source source, const Key &key)
{
    const std::string path = testdata::keyPath(key.file);
    const std::string pem = testdata::readFile(path);
    const std::string expected = key.readable ? testdata::expectedHashOf(key.file) : "refused:unreadable";
    return [=] {
        QString text;
        const std::string printed = printedBy([&] {
            text = source == Source::Buffer
                       ? KeyHashHelper::getKeyHashFromBinaryKey(pem.data(),
                                                                static_cast<unsigned int>(pem.size()))
                       : KeyHashHelper::getKeyHash(QString::fromStdString(path));
        });
        return judgeText(text, printed, expected);
    };
}

Call bareReaderCall(Source source, const Key &key)
{
    const std::string path = testdata::keyPath(key.file);
    const std::string pem = testdata::readFile(path);
    return [=]() -> std::string {
        FilePtr file;
        if (source == Source::File) {
            file.reset(std::fopen(path.c_str(), "r"));
            if (!file)
                return "WRONG: the key file does not open";
        }
        RsaPtr empty(RSA_new());
        if (!empty)
            return "no key object";
        RSA *slot = empty.get();
        RSA *parsed = nullptr;
        if (file) {
            parsed = PEM_read_RSA_PUBKEY(file.get(), &slot, nullptr, nullptr);
        } else {
            const BioPtr stream(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
            if (stream)
                parsed = PEM_read_bio_RSA_PUBKEY(stream.get(), &slot, nullptr, nullptr);
        }
        if (parsed)
            (void)empty.release();
        const RsaPtr read(parsed);
        if (!read)
            return "no key";
        return key.readable ? "key" : "WRONG: a key from text without one";
    };
}

const char *nameOf(Source source)
{
    return source == Source::Buffer ? "getKeyHashFromBinaryKey" : "getKeyHash";
}

} // namespace

TEST(AllocationFailure, KeySourcesGiveTheHashTheZeroTextOrTheNullText)
{
    for (const Source source : {Source::Buffer, Source::File}) {
        for (const Key &key : kKeys) {
            SCOPED_TRACE(std::string(nameOf(source)) + " " + key.file);
            // The first time that some failure points of the reader are
            // reached, OpenSSL keeps a few blocks for good; the first pass
            // takes that, then the library and the bare reader are compared.
            const Injection first = failEachAllocationOf(bareReaderCall(source, key));
            const Injection library = failEachAllocationOf(libraryCall(source, key));
            const Injection bare = failEachAllocationOf(bareReaderCall(source, key));
            std::cout << nameOf(source) << " " << key.file << ": " << library.summary() << "\n"
                      << "  bare reader: " << bare.summary() << "\n"
                      << "  bare reader, first pass: " << first.summary() << std::endl;

            // The library allocates beyond the reader only to hash a key it read.
            if (key.readable)
                EXPECT_GT(library.points, bare.points);
            else
                EXPECT_EQ(library.points, bare.points);
            expectNoWrongAnswer(first);
            expectNoWrongAnswer(library);
            expectNoWrongAnswer(bare);
            // The null text where the empty key object cannot be made, and
            // only there; every other failure reads as text without a key.
            EXPECT_EQ(library.count("null text"), bare.count("no key object"));
            EXPECT_GT(library.count("null text"), 0);
            // Where OpenSSL's reader keeps blocks, the library keeps those and no more.
            EXPECT_EQ(library.keptBlocks, bare.keptBlocks);
            EXPECT_EQ(library.keptFiles, 0);
        }
    }
}

TEST(AllocationFailure, KeyHashComputationWritesTheHashOrLeavesTheBufferAlone)
{
    struct Case {
        const char *keyFile;  // null for no key object
        int resultWithoutFailure;
    };
    const Case cases[] = {
        {"rsa2048.pem", KeyHashHelper::KeyHashWritten},
        {"rsa2020.pem", KeyHashHelper::NpTooLarge},
        {nullptr, KeyHashHelper::NullKey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyFile ? c.keyFile : "no key");
        RsaPtr key;
        std::string expected;
        if (c.keyFile) {
            const std::string pem = testdata::readFile(testdata::keyPath(c.keyFile));
            const BioPtr stream(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
            key.reset(PEM_read_bio_RSA_PUBKEY(stream.get(), nullptr, nullptr, nullptr));
            ASSERT_TRUE(key);
            expected = testdata::expectedHashOf(c.keyFile);
        }
        const Call call = [&]() -> std::string {
            unsigned char buffer[KeyHashHelper::KeyHashSize];
            std::memset(buffer, 0xA5, sizeof buffer);
            unsigned char *keyHash = buffer;
            int result = 0;
            const std::string printed = printedBy([&] {
                result = KeyHashHelper::GeneratePublicKeyHashFromPublicKey(key.get(), keyHash);
            });
            const bool untouched = std::all_of(buffer, buffer + sizeof buffer,
                                               [](unsigned char b) { return b == 0xA5; });
            const std::string hash = testdata::hexOf(buffer, sizeof buffer);
            if (keyHash != buffer)
                return "WRONG: the caller's pointer was changed";
            if (result == c.resultWithoutFailure && result == KeyHashHelper::KeyHashWritten
                && hash == expected && printed.empty())
                return "hash";
            if (result == c.resultWithoutFailure && result == KeyHashHelper::NpTooLarge && untouched
                && printed == kNpMessage)
                return "Np too large";
            if (result == c.resultWithoutFailure && result == KeyHashHelper::NullKey && untouched
                && printed.empty())
                return "null key";
            if (result == KeyHashHelper::CryptoFailure && untouched && printed.empty())
                return "failure reported";
            return "WRONG: result " + std::to_string(result) + ", buffer " + hash + ", printed '"
                   + printed + "'";
        };
        const Injection injection = failEachAllocationOf(call);
        std::cout << "GeneratePublicKeyHashFromPublicKey " << (c.keyFile ? c.keyFile : "null key")
                  << ": " << injection.summary() << std::endl;
        // Without a key there is nothing to allocate: the cipher is
        // registered already and is not registered again.
        if (c.keyFile)
            EXPECT_GT(injection.points, 0);
        else
            EXPECT_EQ(injection.points, 0);
        expectNoWrongAnswer(injection);
        EXPECT_TRUE(injection.keptBlocks.empty());
    }
}

// The key hash buffer's own allocation fails: std::bad_alloc reaches the
// caller, and by then the key file is closed and the key object released.
TEST(AllocationFailure, KeyHashBufferFailurePassesOutAfterReleasingEverything)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a DLL takes operator new[] from its own C++ run-time, which a program cannot replace";
#endif
    for (const Source source : {Source::Buffer, Source::File}) {
        for (const char *keyFile : {"rsa2048.pem", "rsa2048-pkcs1.pem"}) {
            SCOPED_TRACE(std::string(nameOf(source)) + " " + keyFile);
            const std::string path = testdata::keyPath(keyFile);
            const std::string pem = testdata::readFile(path);
            const auto call = [&] {
                return source == Source::Buffer
                           ? KeyHashHelper::getKeyHashFromBinaryKey(pem.data(),
                                                                    static_cast<unsigned int>(pem.size()))
                           : KeyHashHelper::getKeyHash(QString::fromStdString(path));
            };
            call();
            ERR_clear_error();
            const std::int64_t blocks = testalloc::liveBlocks();
            const int files = testalloc::openFileDescriptors();

            failNextArrayNew = true;
            EXPECT_THROW(call(), std::bad_alloc);
            const bool reached = !failNextArrayNew;
            failNextArrayNew = false;
            ERR_clear_error();

            EXPECT_TRUE(reached);
            EXPECT_EQ(testalloc::liveBlocks(), blocks);
            EXPECT_EQ(testalloc::openFileDescriptors(), files);
        }
    }
}

// Every function of the C interface, over a key that has a hash: each point
// gives the hash or VARNEL_ERR_OPENSSL. None reads through OpenSSL's readers
// (which cannot tell their caller that memory ran out), so no failure can
// pass for a key that is not there.
TEST(AllocationFailure, CInterfaceGivesTheHashOrTheOpenSslStatus)
{
#if defined(_WIN32)
    GTEST_SKIP() << "varnel-c.dll carries an OpenSSL of its own, whose allocations this program's hooks do not see";
#endif
    const std::string path = testdata::keyPath("rsa2048.pem");
    const std::string pem = testdata::readFile(path);
    const std::string der = testdata::readFile(testdata::keyPath("rsa2048.der"));
    const std::string expected = testdata::expectedHashOf("rsa2048.pem");
    RsaPtr rsa;
    {
        const BioPtr stream(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
        rsa.reset(PEM_read_bio_RSA_PUBKEY(stream.get(), nullptr, nullptr, nullptr));
    }
    ASSERT_TRUE(rsa);
    const BIGNUM *n = nullptr;
    RSA_get0_key(rsa.get(), &n, nullptr, nullptr);
    std::vector<unsigned char> modulus(static_cast<std::size_t>(BN_num_bytes(n)));
    BN_bn2bin(n, modulus.data());
    const varnel::EvpPkeyPtr key(EVP_PKEY_new());
    ASSERT_TRUE(key && EVP_PKEY_set1_RSA(key.get(), rsa.get()));

    const struct {
        const char *what;
        testcapi::Call call;
    } cases[] = {
        {"file", testcapi::fileCall(path)},
        {"PEM", testcapi::pemCall(pem)},
        {"DER", testcapi::derCall(der)},
        {"modulus", testcapi::modulusCall(modulus.data(), modulus.size())},
        {"key object", testcapi::pkeyCall(key.get())},
    };
    for (const auto &c : cases) {
        for (const bool block : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (block ? " block" : " hash"));
            const Call call = [&]() -> std::string {
                unsigned char out[VARNEL_KEY_BLOCK_SIZE];
                std::memset(out, 0xA5, sizeof out);
                const varnel_status status = c.call(block, out);
                const std::size_t size = block ? VARNEL_KEY_BLOCK_SIZE : VARNEL_KEY_HASH_SIZE;
                const bool untouched = std::all_of(out, out + size, [](unsigned char b) { return b == 0xA5; });
                if (status == VARNEL_OK)
                    return block || testdata::hexOf(out, size) == expected ? "hash" : "WRONG hash";
                if (!untouched)
                    return "WRONG: written with status " + std::to_string(status);
                if (status == VARNEL_ERR_OPENSSL)
                    return "OpenSSL status";
                return "WRONG status " + std::to_string(status);
            };
            const Injection injection = failEachAllocationOf(call);
            std::cout << "C interface " << c.what << (block ? " block: " : " hash: ") << injection.summary()
                      << std::endl;
            EXPECT_GT(injection.points, 0);
            expectNoWrongAnswer(injection);
            EXPECT_GT(injection.answers.count("OpenSSL status"), 0u);
            EXPECT_TRUE(injection.keptBlocks.empty());
            EXPECT_EQ(injection.keptFiles, 0);
        }
    }
}

int main(int argc, char **argv)
{
    return testalloc::runTestsWithCountingHooks(argc, argv);
}
