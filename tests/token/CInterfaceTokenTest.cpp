// SPDX-License-Identifier: Apache-2.0
// The C interface's keys in tokens (varnel_key_hash_pkcs11,
// varnel_key_block_pkcs11) against a SoftHSM2 token: the hash and the block
// against the independent computation, each refusal's status with the
// output left as it was, and nothing printed or prompted for on a terminal.

#include "CInterfaceCalls.h"
#include "Process.h"
#include "SoftHsmToken.h"
#include "TestData.h"

#include <varnel.h>

#include <gtest/gtest.h>

#include <string>

using testcapi::pkcs11Call;
using testcapi::runBoth;

namespace {

const std::string kToken = std::string("pkcs11:token=") + testtoken::kTokenLabel;

class CInterfaceToken : public testtoken::TokenTest {};

TEST_F(CInterfaceToken, HashAndBlockOfKeysInAToken)
{
    const struct {
        std::string uri;
        std::string expected;
    } cases[] = {
        {kToken + ";object=firmware;type=public", testdata::expectedHashOf("rsa2048.pem")},
        {kToken + ";object=hidden?pin-value=" + testtoken::kUserPin,
         testdata::expectedHashOfInput("tests/data/reader/rsa-pss-2048-private.pem")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri);
        const testcapi::Outcome outcome = runBoth(pkcs11Call(c.uri));
        EXPECT_EQ(outcome.status, VARNEL_OK) << varnel_status_text(outcome.status);
        EXPECT_EQ(outcome.blockStatus, VARNEL_OK) << varnel_status_text(outcome.blockStatus);
        EXPECT_EQ(outcome.hashHex, c.expected);
        EXPECT_EQ(outcome.blockDigestHex, c.expected);
    }
}

TEST_F(CInterfaceToken, RefusalsLeaveTheOutputAsItWas)
{
    const struct {
        std::string uri;
        varnel_status status;
    } cases[] = {
        {kToken + ";object=nothing", VARNEL_ERR_NO_MATCH},
        {kToken + ";object=hidden", VARNEL_ERR_NO_MATCH},
        {kToken + ";object=twin", VARNEL_ERR_AMBIGUOUS},
        {kToken + ";object=hidden?pin-value=0000", VARNEL_ERR_TOKEN_FAILURE},
        {"pkcs11:object=firmware?module-path=/nonexistent/module.so", VARNEL_ERR_TOKEN_FAILURE},
        {"pkcs11:objet=firmware", VARNEL_ERR_BAD_URI},
        {"examples/example-public-key.pem", VARNEL_ERR_BAD_URI},
        {kToken + ";object=hidden?pin-source=/nonexistent/pin", VARNEL_ERR_CANNOT_OPEN},
        {kToken + ";object=ec", VARNEL_ERR_NO_RSA_KEY},
        // As for the key files of the same keys.
        {kToken + ";object=big", VARNEL_ERR_MODULUS_TOO_LONG},
        {kToken + ";object=short", VARNEL_ERR_MODULUS_TOO_SHORT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri);
        const testcapi::Outcome outcome = runBoth(pkcs11Call(c.uri));
        EXPECT_EQ(outcome.status, c.status) << varnel_status_text(outcome.status);
        EXPECT_EQ(outcome.blockStatus, c.status) << varnel_status_text(outcome.blockStatus);
        EXPECT_TRUE(outcome.hashUntouched);
        EXPECT_TRUE(outcome.blockUntouched);
    }
    unsigned char hash[VARNEL_KEY_HASH_SIZE];
    EXPECT_EQ(varnel_key_hash_file(testdata::keyPath("rsa4096.pem").c_str(), hash), VARNEL_ERR_MODULUS_TOO_LONG);
    EXPECT_EQ(varnel_key_hash_file(testdata::keyPath("rsa1024.pem").c_str(), hash), VARNEL_ERR_MODULUS_TOO_SHORT);
    EXPECT_EQ(varnel_key_hash_pkcs11(nullptr, hash), VARNEL_ERR_NULL_ARGUMENT);
    EXPECT_EQ(varnel_key_block_pkcs11(nullptr, hash), VARNEL_ERR_NULL_ARGUMENT);
    EXPECT_EQ(varnel_key_hash_pkcs11(kToken.c_str(), nullptr), VARNEL_ERR_NULL_ARGUMENT);
    EXPECT_EQ(varnel_key_block_pkcs11(kToken.c_str(), nullptr), VARNEL_ERR_NULL_ARGUMENT);
}

// On a terminal, where a module or p11-kit could ask for a PIN or print why
// a module fails, the calls write nothing and end.
TEST_F(CInterfaceToken, NothingIsPrintedOrPromptedOnATerminal)
{
    const testprocess::TerminalResult result = testprocess::runOnTerminal(
        [] {
            unsigned char hash[VARNEL_KEY_HASH_SIZE];
            const auto status = [&](const std::string &uri) { return varnel_key_hash_pkcs11(uri.c_str(), hash); };
            const bool asExpected = status(kToken + ";object=hidden") == VARNEL_ERR_NO_MATCH
                                    && status(kToken + ";object=hidden?pin-value=0000") == VARNEL_ERR_TOKEN_FAILURE
                                    && status("pkcs11:object=x?module-path=/nonexistent/module.so") == VARNEL_ERR_TOKEN_FAILURE
                                    && status(kToken + ";object=firmware") == VARNEL_OK;
            return asExpected ? 0 : 1;
        },
        60);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.written, "");
}

} // namespace
