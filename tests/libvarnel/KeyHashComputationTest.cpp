// SPDX-License-Identifier: Apache-2.0
// The key hash of a key object: the block layout, the size limits of the
// modulus, the refusals, and the two building blocks.

#include "TestData.h"

#include <KeyHashHelper.h>

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

using testdata::ExpectedModulus;

namespace {

constexpr unsigned char kFill = 0xA5;
using testdata::kNpMessage;

struct HashRun {
    int result;
    std::array<unsigned char, 24> buffer; // 16 for the hash, 8 that must stay as they were
    std::string printed;
};

HashRun runHash(RSA *key)
{
    HashRun run;
    run.buffer.fill(kFill);
    unsigned char *p = run.buffer.data();
    testing::internal::CaptureStdout();
    run.result = KeyHashHelper::GeneratePublicKeyHashFromPublicKey(key, p);
    run.printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(p, run.buffer.data()) << "the caller's pointer must not change";
    return run;
}

bool untouched(const unsigned char *bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != kFill)
            return false;
    }
    return true;
}

// The first 16 bytes of SHA-256 over a block built by hand.
std::string hashOfBlock(const std::array<unsigned char, 276> &block)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(block.data(), block.size(), digest);
    return testdata::hexOf(digest, 16);
}

} // namespace

// The two sparse moduli whose blocks can be written down byte by byte.
TEST(KeyHashBlock, FullLengthModulusFillsItsFieldAndNpEndsTheBlock)
{
    std::array<unsigned char, 276> block{};
    block[0] = 0x80;
    block[255] = 0x01;
    block[259] = 0x1F; // Np = 2^133 - 1: 17 bytes at 259..275
    for (int i = 260; i < 276; ++i)
        block[i] = 0xFF;

    const varnel::RsaPtr key = testdata::rsaWithModulus("80" + std::string(254 * 2, '0') + "01");
    const HashRun run = runHash(key.get());
    EXPECT_EQ(run.result, KeyHashHelper::KeyHashWritten);
    EXPECT_EQ(testdata::hexOf(run.buffer.data(), 16), hashOfBlock(block));
    EXPECT_TRUE(untouched(run.buffer.data() + 16, 8)) << "bytes beyond the 16th were written";
    EXPECT_EQ(run.printed, "");
}

TEST(KeyHashBlock, ShorterModulusStaysAtTheStartOfItsField)
{
    std::array<unsigned char, 276> block{};
    block[0] = 0x80;
    block[254] = 0x01; // byte 255 stays zero: no alignment to the end
    block[258] = 0x1F; // Np = 2^141 - 1: 18 bytes at 258..275
    for (int i = 259; i < 276; ++i)
        block[i] = 0xFF;

    const varnel::RsaPtr key = testdata::rsaWithModulus("80" + std::string(253 * 2, '0') + "01");
    const HashRun run = runHash(key.get());
    EXPECT_EQ(run.result, KeyHashHelper::KeyHashWritten);
    EXPECT_EQ(testdata::hexOf(run.buffer.data(), 16), hashOfBlock(block));
}

// Every modulus of the table: 252 to 257 bytes, leading bytes on both sides
// of each Np size step, checked against the independent computation.
TEST(KeyHashBlock, ModulusSizeBoundaries)
{
    for (const ExpectedModulus &m : testdata::expectedModuli()) {
        SCOPED_TRACE(std::to_string(m.modulusBytes()) + "-byte modulus " + m.modulusHex.substr(0, 4)
                     + "...");
        const varnel::RsaPtr key = testdata::rsaWithModulus(m.modulusHex);
        const HashRun run = runHash(key.get());
        if (m.hashable()) {
            EXPECT_EQ(run.result, KeyHashHelper::KeyHashWritten);
            EXPECT_EQ(testdata::hexOf(run.buffer.data(), 16), m.expected);
            EXPECT_EQ(run.printed, "");
        } else if (m.expected == "refused:np-too-large") {
            EXPECT_EQ(run.result, KeyHashHelper::NpTooLarge);
            EXPECT_TRUE(untouched(run.buffer.data(), run.buffer.size()));
            EXPECT_EQ(run.printed, kNpMessage);
        } else {
            EXPECT_EQ(run.result, KeyHashHelper::ModulusTooLong);
            EXPECT_TRUE(untouched(run.buffer.data(), run.buffer.size()));
            EXPECT_EQ(run.printed, "");
        }
    }
}

TEST(KeyHashBlock, PublicExponentDoesNotEnter)
{
    const ExpectedModulus &m = testdata::expectedModuli().front();
    const varnel::RsaPtr e3 = testdata::rsaWithModulus(m.modulusHex, 3);
    const varnel::RsaPtr e65537 = testdata::rsaWithModulus(m.modulusHex, 65537);
    EXPECT_EQ(runHash(e3.get()).buffer, runHash(e65537.get()).buffer);
}

TEST(KeyHashRefusals, KeysWithoutAQuotientLeaveTheBufferAlone)
{
    const HashRun nullKey = runHash(nullptr);
    EXPECT_EQ(nullKey.result, KeyHashHelper::NullKey);
    EXPECT_TRUE(untouched(nullKey.buffer.data(), nullKey.buffer.size()));
    EXPECT_EQ(nullKey.printed, "");

    const varnel::RsaPtr noModulus(RSA_new());
    const HashRun empty = runHash(noModulus.get());
    EXPECT_EQ(empty.result, KeyHashHelper::CryptoFailure);
    EXPECT_TRUE(untouched(empty.buffer.data(), empty.buffer.size()));
    EXPECT_EQ(empty.printed, "");

    const varnel::RsaPtr zeroModulus = testdata::rsaWithModulus("0");
    const HashRun zero = runHash(zeroModulus.get());
    EXPECT_EQ(zero.result, KeyHashHelper::CryptoFailure);
    EXPECT_TRUE(untouched(zero.buffer.data(), zero.buffer.size()));
    EXPECT_EQ(zero.printed, "");
}

// With no buffer to write into there is nothing to compute: the result is
// NullKey whatever the key, and nothing is printed.
TEST(KeyHashRefusals, NullBufferPointerWritesNothing)
{
    const auto &moduli = testdata::expectedModuli();
    const auto hashable = std::find_if(moduli.begin(), moduli.end(), [](const ExpectedModulus &m) { return m.hashable(); });
    const auto tooShort = std::find_if(moduli.begin(), moduli.end(), [](const ExpectedModulus &m) {
        return m.expected == "refused:np-too-large";
    });
    ASSERT_NE(hashable, moduli.end());
    ASSERT_NE(tooShort, moduli.end());
    const varnel::RsaPtr keys[] = {testdata::rsaWithModulus(hashable->modulusHex),
                                   testdata::rsaWithModulus(tooShort->modulusHex), nullptr};
    for (const varnel::RsaPtr &key : keys) {
        SCOPED_TRACE(key ? "key" : "null key");
        unsigned char *noBuffer = nullptr;
        testing::internal::CaptureStdout();
        const int result = KeyHashHelper::GeneratePublicKeyHashFromPublicKey(key.get(), noBuffer);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(result, KeyHashHelper::NullKey);
        EXPECT_EQ(noBuffer, nullptr);
    }
}

// N = 2^2020 has 2021 bits, but its Np is exactly 2^160, one bit too many;
// the next odd modulus is the smallest that has a key hash.
TEST(KeyHashBlock, LowerBoundIsTwoToThe2020)
{
    const std::string twoTo2020 = "1" + std::string(505, '0');
    const std::string next = "1" + std::string(504, '0') + "1";
    for (const std::string &hex : {twoTo2020, next}) {
        const auto &moduli = testdata::expectedModuli();
        const auto m = std::find_if(moduli.begin(), moduli.end(),
                                    [&](const ExpectedModulus &e) { return e.modulusHex == hex; });
        ASSERT_NE(m, moduli.end()) << "expected.txt lacks the modulus " << hex.substr(0, 4) << "...";
        SCOPED_TRACE(m->expected);
        const varnel::RsaPtr key = testdata::rsaWithModulus(hex);
        const HashRun run = runHash(key.get());
        if (hex == twoTo2020) {
            EXPECT_EQ(m->expected, "refused:np-too-large");
            EXPECT_EQ(run.result, KeyHashHelper::NpTooLarge);
            EXPECT_EQ(run.printed, kNpMessage);
            EXPECT_TRUE(untouched(run.buffer.data(), run.buffer.size()));
        } else {
            ASSERT_TRUE(m->hashable());
            EXPECT_EQ(run.result, KeyHashHelper::KeyHashWritten);
            EXPECT_EQ(testdata::hexOf(run.buffer.data(), 16), m->expected);
            EXPECT_EQ(run.printed, "");
        }
    }
}

TEST(KeyHashRefusals, KeyObjectIsNotChanged)
{
    const ExpectedModulus &m = testdata::expectedModuli().front();
    const varnel::RsaPtr key = testdata::rsaWithModulus(m.modulusHex);
    runHash(key.get());
    const BIGNUM *n = nullptr;
    const BIGNUM *e = nullptr;
    RSA_get0_key(key.get(), &n, &e, nullptr);
    EXPECT_EQ(BN_cmp(n, testdata::bignumFromHex(m.modulusHex).get()), 0);
    EXPECT_TRUE(BN_is_word(e, 65537));
}

TEST(CalculateNp, QuotientOfEveryTableModulus)
{
    for (const ExpectedModulus &m : testdata::expectedModuli()) {
        SCOPED_TRACE(m.modulusHex.substr(0, 8));
        const varnel::BignumPtr n = testdata::bignumFromHex(m.modulusHex);
        const varnel::BignumPtr np = testdata::bignumFromHex("1234"); // replaced, whatever it held
        KeyHashHelper::calculate_np(np.get(), n.get());
        EXPECT_EQ(BN_cmp(np.get(), testdata::bignumFromHex(m.npHex).get()), 0);
        EXPECT_EQ(BN_cmp(n.get(), testdata::bignumFromHex(m.modulusHex).get()), 0);
    }
}

TEST(CalculateNp, ZeroDivisorLeavesTheNumberAsItWas)
{
    const varnel::BignumPtr zero = testdata::bignumFromHex("0");
    const varnel::BignumPtr np = testdata::bignumFromHex("ABCDEF");
    KeyHashHelper::calculate_np(np.get(), zero.get());
    EXPECT_EQ(testdata::hexOf(np.get()), "ABCDEF");
}

TEST(SimpleSha256, FullDigestOfKnownMessages)
{
    struct Case {
        std::string message;
        std::string digest; // FIPS 180-4 examples
    };
    const Case cases[] = {
        {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
    };
    for (const Case &c : cases) {
        std::array<unsigned char, 40> digest;
        digest.fill(kFill);
        std::string data = c.message;
        EXPECT_TRUE(KeyHashHelper::simpleSHA256(data.data(), data.size(), digest.data()));
        EXPECT_EQ(testdata::hexOf(digest.data(), 32), c.digest);
        EXPECT_TRUE(untouched(digest.data() + 32, 8));
        EXPECT_EQ(data, c.message);
    }
}
