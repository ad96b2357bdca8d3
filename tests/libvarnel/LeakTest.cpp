// SPDX-License-Identifier: Apache-2.0
// Many calls that fail, or succeed, leave nothing behind: no OpenSSL block
// (key objects, big numbers, memory streams, division contexts) and no open
// file.

#include "OpenSslAllocations.h"
#include "TestData.h"

#include <KeyHashHelper.h>

#include <gtest/gtest.h>

#include <openssl/err.h>


#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct NamedCall {
    const char *name;
    std::function<void()> call;
};

std::vector<NamedCall> calls()
{
    static const std::string good = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    static const std::string pkcs1 = testdata::readFile(testdata::keyPath("rsa2048-pkcs1.pem"));
    static const std::string broken = testdata::readFile(testdata::keyPath("broken.pem"));
    static const std::string longKey = testdata::readFile(testdata::keyPath("rsa3072.pem"));
    auto fromBuffer = [](const std::string &bytes) {
        return [&bytes] {
            KeyHashHelper::getKeyHashFromBinaryKey(bytes.data(), static_cast<unsigned int>(bytes.size()));
        };
    };
    auto fromFile = [](const char *name) {
        return [name] { KeyHashHelper::getKeyHash(QString::fromStdString(testdata::keyPath(name))); };
    };
    return {
        {"good buffer", fromBuffer(good)},
        {"PKCS #1 buffer", fromBuffer(pkcs1)},
        {"broken buffer", fromBuffer(broken)},
        {"long key buffer", fromBuffer(longKey)},
        {"good file", fromFile("rsa2048.pem")},
        {"certificate file", fromFile("rsa2048-cert.pem")},
        {"EC key file", fromFile("ec-p256.pem")},
        {"empty file", fromFile("empty.pem")},
        {"missing file", fromFile("no-such-file.pem")},
        {"key without modulus", [] {
             varnel::RsaPtr empty(RSA_new());
             unsigned char hash[16];
             unsigned char *p = hash;
             KeyHashHelper::GeneratePublicKeyHashFromPublicKey(empty.get(), p);
         }},
        {"zero divisor", [] {
             varnel::BignumPtr np(BN_new());
             varnel::BignumPtr zero(BN_new());
             BN_zero(zero.get());
             KeyHashHelper::calculate_np(np.get(), zero.get());
         }},
    };
}

} // namespace

TEST(Leaks, RepeatedCallsHoldNothing)
{
    testalloc::settleErrorState();
    for (const NamedCall &c : calls()) {
        SCOPED_TRACE(c.name);
        // The first call may fill OpenSSL's process-wide caches for good.
        c.call();
        ERR_clear_error();
        const std::int64_t blocks = testalloc::liveBlocks();
        const int files = testalloc::openFileDescriptors();
        for (int i = 0; i < 200; ++i) {
            c.call();
            // A host may clear the error queue between calls; the library never does.
            ERR_clear_error();
        }
        EXPECT_EQ(testalloc::liveBlocks(), blocks);
        EXPECT_EQ(testalloc::openFileDescriptors(), files);
    }
}

int main(int argc, char **argv)
{
    return testalloc::runTestsWithCountingHooks(argc, argv);
}
