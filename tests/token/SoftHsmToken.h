// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TESTS_SOFT_HSM_TOKEN_H
#define VARNEL_TESTS_SOFT_HSM_TOKEN_H

// A SoftHSM2 token of the test process's own: a token folder in a temporary
// folder, which SOFTHSM2_CONF names for the whole process, and a token made
// in it through the module itself, holding the test keys:
//
//   label         id   objects
//   firmware      01   RSA 2048 key pair (rsa2048-private.pem) and its certificate
//   signing-cert  04   that certificate alone
//   hidden        05   a private RSA key alone (reader/rsa-pss-2048-private.pem)
//   twin          02   public key of rsa2021.pem
//   twin          03   public key of rsa2024.pem
//   big           06   public key of rsa4096.pem
//   short         07   public key of rsa1024.pem
//   ec            08   EC P-256 public key (ec-p256.pem)
//   notes         -    a data object
//
// The user PIN is kUserPin; the private key objects are private (seen only
// after a login), the others public. A second token, "varnel-spare", of
// another PIN, holds nothing.

#include <gtest/gtest.h>

#include <string>

namespace testtoken {

constexpr char kTokenLabel[] = "varnel-test";
constexpr char kUserPin[] = "8264";

// SoftHSM2's module as p11-kit has it registered, or where Debian puts it;
// empty when SoftHSM2 is not installed.
std::string softHsmModule();

// The token, made at the first call; the text is empty when it was made,
// and says what failed otherwise.
const std::string &tokenProblem();

// The folder of the token, where a test may put files of its own (a PIN
// file); removed at the end of the process.
const std::string &tokenFolder();

// The fixture of the tests that read the token: skipped without SoftHSM2,
// failed when the token cannot be made.
class TokenTest : public ::testing::Test {
protected:
    void SetUp() override;
};

} // namespace testtoken

#endif
