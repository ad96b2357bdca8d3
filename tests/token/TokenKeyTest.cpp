// SPDX-License-Identifier: Apache-2.0
// Keys in a SoftHSM2 token by pkcs11: URIs, through the token component that
// the C interface and the tool share: the key hashes against the independent
// computation, every refusal with its words, the bound on the wait for a
// module, and the URI as it may be shown.

#include "SoftHsmToken.h"
#include "TestData.h"
#include "TokenKey.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>

using varnel::core::Status;
using varnel::token::readTokenKey;

namespace {

const std::string kFakeModule = VARNEL_FAKE_MODULE_FILE;

class TokenKey : public testtoken::TokenTest {};

std::string hashOf(const varnel::token::TokenKey &key)
{
    varnel::core::KeyHash hash;
    if (key.status != Status::Written || !varnel::core::keyHashOfBlock(key.block, hash))
        return "status " + std::to_string(static_cast<int>(key.status)) + ": " + key.failure;
    return testdata::hexOf(hash.data(), hash.size());
}

// A file of the token's folder with `content`; its path.
std::string tokenFile(const std::string &name, const std::string &content)
{
    const std::string path = testtoken::tokenFolder() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

const std::string kToken = std::string("pkcs11:token=") + testtoken::kTokenLabel;

TEST_F(TokenKey, KeysGiveTheIndependentHashes)
{
    const std::string rsa2048 = testdata::expectedHashOf("rsa2048.pem");
    const std::string hidden = testdata::expectedHashOfInput("tests/data/reader/rsa-pss-2048-private.pem");
    const std::string pin = testtoken::kUserPin;
    const struct {
        std::string uri;
        std::string expected;
    } cases[] = {
        // Through p11-kit's registered modules (SoftHSM2 registers itself).
        {kToken + ";object=firmware;type=public", rsa2048},
        // The public key, the private key and the certificate of one key
        // pair are one key; the private key stays unseen without a PIN.
        {kToken + ";object=firmware", rsa2048},
        {"pkcs11:object=firmware", rsa2048},
        {kToken + ";id=%01", rsa2048},
        {kToken + ";object=firmware?pin-value=" + pin, rsa2048},
        // The certificate's key.
        {kToken + ";object=firmware;type=cert", rsa2048},
        {kToken + ";object=signing-cert", rsa2048},
        // A private key alone: a login with the URI's PIN, from its
        // pin-value or its pin-source (a file, by path or file: URI, its
        // line end not part of the PIN).
        {kToken + ";object=hidden?pin-value=" + pin, hidden},
        {kToken + ";object=hidden;type=private?pin-value=%38%32%36%34", hidden},
        {kToken + ";object=hidden?pin-source=" + tokenFile("pin", pin + "\n"), hidden},
        {kToken + ";object=hidden?pin-source=file:" + tokenFile("pin-crlf", pin + "\r\n"), hidden},
        {kToken + ";object=hidden?pin-source=file://" + tokenFile("pin-bare", pin), hidden},
        // One of two objects of one label, by its id.
        {kToken + ";object=twin;id=%02", testdata::expectedHashOf("rsa2021.pem")},
        {kToken + ";object=twin;id=%03", testdata::expectedHashOf("rsa2024.pem")},
        // The module named in the URI.
        {"pkcs11:object=firmware;type=public?module-path=" + testtoken::softHsmModule(), rsa2048},
        {"pkcs11:object=firmware;type=public?module-name=softhsm2", rsa2048},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri);
        const varnel::token::TokenKey key = readTokenKey(c.uri);
        EXPECT_EQ(hashOf(key), c.expected);
        EXPECT_NE(key.object.find("token=varnel-test"), std::string::npos) << key.object;
        EXPECT_EQ(key.failure, "");
    }
}

TEST_F(TokenKey, RefusalsSayWhatWasSearched)
{
    const std::string fifo = testtoken::tokenFolder() + "/pin-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600) == 0 || errno == EEXIST, true);
    const std::string searched = "searched token \"varnel-test\" (softhsm2)";
    const struct {
        std::string uri;
        Status status;
        std::string words;
    } cases[] = {
        {kToken + ";object=nothing", Status::NoMatch, "no object matches; " + searched},
        {"pkcs11:token=absent", Status::NoMatch, "no token matches; present: "},
        {"pkcs11:token=absent", Status::NoMatch, "token \"varnel-test\" (softhsm2)"},
        {kToken + ";object=hidden", Status::NoMatch,
         searched + "; token \"varnel-test\" (softhsm2) shows private objects only after a login, and the URI "
                    "gives no pin-value or pin-source"},
        // A PIN is tried on one token alone, which has logins: not where a
        // key was found without one, not on p11-kit's trust store, not on
        // two tokens (the PIN of one counts as a failed try on the other).
        {kToken + ";object=nothing?pin-value=" + testtoken::kUserPin, Status::NoMatch, "no object matches; "},
        {"pkcs11:object=hidden?pin-value=" + std::string(testtoken::kUserPin), Status::NoMatch,
         "; the PIN is tried on one token alone, and the URI matches 2 that have logins (token \"varnel-spare\" "
         "(softhsm2), token \"varnel-test\" (softhsm2)): name its token"},
        {kToken + ";object=hidden?pin-value=0000", Status::TokenFailure,
         "the login to token \"varnel-test\" (softhsm2) failed: "},
        {kToken + ";object=twin", Status::Ambiguous, "the URI matches 2 different keys: RSA key of 2021 bits in "
                                                     "public key pkcs11:"},
        {kToken + ";object=twin", Status::Ambiguous, ";id=%03;object=twin;type=public"},
        {kToken + ";object=ec", Status::NoRsaKey, "no RSA key: the URI matches EC public key pkcs11:"},
        {kToken + ";object=notes", Status::NoRsaKey, "no RSA key: the URI matches only objects that hold no key: "
                                                     "data object pkcs11:"},
        // Modules that cannot be searched.
        {"pkcs11:object=firmware?module-path=/nonexistent/module.so", Status::TokenFailure,
         "module /nonexistent/module.so cannot be loaded: "},
        {"pkcs11:object=firmware?module-name=nosuch", Status::NoMatch,
         "no module matches: asked for the module registered with p11-kit as nosuch; registered: "},
        {"pkcs11:object=firmware?module-name=nosuch", Status::NoMatch, "softhsm2"},
        // The URI itself.
        {"pkcs11:objet=firmware", Status::BadUri, "an attribute or a type that p11-kit does not know"},
        {"pkcs11:type=key", Status::BadUri, "an attribute or a type that p11-kit does not know"},
        {"pkcs11:object=%zz", Status::BadUri, "p11-kit cannot read the URI: "},
        {"pkcs11:object=hidden?pin-value=1&pin-value=2", Status::BadUri, "pin-value more than once"},
        {"pkcs11:object=hidden?pin-value=%3", Status::BadUri, "a % that two hex digits do not follow"},
        {"pkcs11:object=hidden?pin-value=1&pin-source=/x", Status::BadUri, "both pin-value and pin-source"},
        {"pkcs11:object=hidden;pin-value=1", Status::BadUri, "the pin-value is a query attribute"},
        {"file:key.pem", Status::BadUri, "not a pkcs11: URI"},
        // A pin-source that gives no PIN; only a file is read, and a FIFO
        // is not waited for.
        {kToken + ";object=hidden?pin-source=exec:/bin/echo", Status::BadUri, "only files are read"},
        {kToken + ";object=hidden?pin-source=file://elsewhere/pin", Status::BadUri, "names no local file"},
        {kToken + ";object=hidden?pin-source=/nonexistent/pin", Status::CannotOpen,
         "the pin-source /nonexistent/pin cannot be read: No such file or directory"},
        {kToken + ";object=hidden?pin-source=" + fifo, Status::NotRegularFile, "it is not a regular file"},
        {kToken + ";object=hidden?pin-source=" + tokenFile("long-pin", std::string(1025, '1')), Status::CannotOpen,
         "holds more than 1024 bytes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri);
        const varnel::token::TokenKey key = readTokenKey(c.uri);
        EXPECT_EQ(key.status, c.status) << key.failure;
        EXPECT_NE(key.failure.find(c.words), std::string::npos) << key.failure;
        EXPECT_TRUE(key.modulus.empty());
        // Neither the token's PIN nor the one the URI gives is ever said.
        EXPECT_EQ(key.failure.find(testtoken::kUserPin), std::string::npos) << key.failure;
        EXPECT_EQ(key.failure.find("pin-value="), std::string::npos) << key.failure;
    }
}

// A modulus without a key hash is refused as a key file's is, with the
// modulus for the caller's own words.
TEST_F(TokenKey, ModuliOutsideTheRangeAreRefusedAsInFiles)
{
    const varnel::token::TokenKey big = readTokenKey(kToken + ";object=big");
    EXPECT_EQ(big.status, Status::ModulusTooLong);
    EXPECT_EQ(big.modulus.size(), 512u);
    const varnel::token::TokenKey small = readTokenKey(kToken + ";object=short");
    EXPECT_EQ(small.status, Status::ModulusTooShort);
    EXPECT_EQ(small.modulus.size(), 128u);
    for (const auto *key : {&big, &small}) {
        EXPECT_EQ(key->failure, "");
        EXPECT_NE(key->object.find("type=public"), std::string::npos) << key->object;
    }
}

// Searches at once load, use and finalise the same module; p11-kit counts
// its users, so each search finds the key.
TEST_F(TokenKey, SearchesAtOnceEachFindTheKey)
{
    const std::string expected = testdata::expectedHashOf("rsa2048.pem");
    std::vector<std::string> hashes(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < hashes.size(); ++i)
        threads.emplace_back([&, i] {
            for (int call = 0; call < 4; ++call)
                hashes[i] += hashOf(readTokenKey(kToken + ";object=firmware")) + " ";
        });
    for (std::thread &thread : threads)
        thread.join();
    for (const std::string &hash : hashes)
        EXPECT_EQ(hash, expected + " " + expected + " " + expected + " " + expected + " ");
}

// Modules that SoftHSM2 cannot stand for (FakeModule.cpp).
class FakeModule : public ::testing::Test {
protected:
    static varnel::token::TokenKey read(const char *mode, std::chrono::milliseconds limit = varnel::token::kAnswerLimit)
    {
        ::setenv("VARNEL_FAKE_MODULE", mode, 1);
        return readTokenKey("pkcs11:token=any?module-path=" + kFakeModule, limit);
    }
};

TEST_F(FakeModule, AModuleThatDoesNotStartOrHasNoToken)
{
    const varnel::token::TokenKey failed = read("fail-start");
    EXPECT_EQ(failed.status, Status::TokenFailure);
    EXPECT_NE(failed.failure.find("module " + kFakeModule + " does not start: "), std::string::npos) << failed.failure;
    const varnel::token::TokenKey empty = read("empty-slot");
    EXPECT_EQ(empty.status, Status::NoMatch);
    EXPECT_NE(empty.failure.find("no token matches; slots without a token: slot 1 \"Fake reader\" ("),
              std::string::npos)
        << empty.failure;
}

TEST_F(FakeModule, AModuleThatBlocksIsNotWaitedForBeyondTheLimit)
{
    const varnel::token::TokenKey key = read("block", std::chrono::milliseconds(300));
    EXPECT_EQ(key.status, Status::TokenFailure);
    EXPECT_EQ(key.failure, "the modules and tokens gave no answer within 300 ms");

    EXPECT_EQ(varnel::token::searchesLeftBehind(), 1);

    // The search left behind ends once the module lets it. Waiting for that
    // keeps it from outliving the test's process, whose end would clean
    // p11-kit up under it.
    void *module = ::dlopen(kFakeModule.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    const auto release = reinterpret_cast<void (*)()>(::dlsym(module, "varnel_fake_module_release"));
    ASSERT_TRUE(release);
    release();
    for (int i = 0; i < 2000 && varnel::token::searchesLeftBehind() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(varnel::token::searchesLeftBehind(), 0);
    ::dlclose(module);
}

TEST(TokenUri, TheUriAsShownHoldsNoPin)
{
    const struct {
        const char *uri;
        const char *shown;
    } cases[] = {
        {"pkcs11:object=a", "pkcs11:object=a"},
        {"pkcs11:object=a?pin-value=1234", "pkcs11:object=a"},
        {"pkcs11:object=a?module-name=softhsm2&pin-value=1234", "pkcs11:object=a?module-name=softhsm2"},
        {"pkcs11:object=a?pin-value=1234&module-name=softhsm2", "pkcs11:object=a?module-name=softhsm2"},
        {"pkcs11:object=a?pin-value=1&pin-value=2", "pkcs11:object=a"},
        {"pkcs11:object=a?pin-source=/etc/pin", "pkcs11:object=a?pin-source=/etc/pin"},
        // Also where RFC 7512 has no pin-value, which the search refuses.
        {"pkcs11:object=a;pin-value=1234;type=public", "pkcs11:object=a;type=public"},
        {"pkcs11:pin-value=1234?module-name=x", "pkcs11:?module-name=x"},
        {"file:x?pin-value=1234", "file:x?pin-value=1234"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(varnel::token::uriForDisplay(c.uri), c.shown) << c.uri;

    for (const char *uri : {"pkcs11:", "pkcs11:object=a", "PKCS11:object=a", "Pkcs11:"})
        EXPECT_TRUE(varnel::token::isPkcs11Uri(uri)) << uri;
    for (const char *name : {"pkcs11", "./pkcs11:object=a", " pkcs11:", "pkcs12:object=a", ""})
        EXPECT_FALSE(varnel::token::isPkcs11Uri(name)) << name;
}

} // namespace
