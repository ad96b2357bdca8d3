// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TOKEN_TOKEN_KEY_H
#define VARNEL_TOKEN_TOKEN_KEY_H

// The public key block of an RSA key held in a PKCS #11 token (a smart card,
// an HSM, SoftHSM), named by a pkcs11: URI (RFC 7512):
//
//   const token::TokenKey key = token::readTokenKey("pkcs11:token=signing;object=firmware");
//   if (key.status == core::Status::Written)
//       core::keyHashOfBlock(key.block, hash);
//   else
//       report(key.failure.empty() ? core::statusInfo(key.status).text : key.failure);
//
// The modules are p11-kit's registered ones, or the one that the URI's
// module-path or module-name query attribute names. The objects that the URI
// matches are searched without a login first; only when none of them holds a
// key, and the URI gives a PIN (pin-value, or pin-source: a file), is the
// token logged in to and searched again. Nothing is ever prompted for, the PIN
// is neither printed nor kept (its copies are wiped), and nothing is printed.
// The modulus comes from the object's CKA_MODULUS (public and private key
// objects) or from its certificate (CKA_VALUE), and goes through
// core::blockOfModulusBytes, so every rule of the key hash holds unchanged.

#include "PublicKeyBlock.h"
#include "Status.h"

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnel {
namespace token {

// How long a call waits for the modules and tokens to answer. A module can
// block in any of its functions (a card reader that hangs, a network HSM out
// of reach); the search runs on a thread of its own, and a call that it does
// not finish in time answers TokenFailure while the thread is left to end
// when the module lets it.
constexpr std::chrono::milliseconds kAnswerLimit{30000};

// Whether `text` is a pkcs11: URI: it begins with the scheme "pkcs11:", in
// any case (RFC 3986 schemes are case-insensitive).
bool isPkcs11Uri(std::string_view text);

// `uri` as it may be shown: without its pin-value query attribute, so that a
// name or message made from it never holds the PIN. Everything else stays as
// written.
std::string uriForDisplay(std::string_view uri);

struct TokenKey {
    // Written, or why there is no block: NoMatch, Ambiguous, NoRsaKey (the
    // objects hold keys of other types), ModulusTooShort and ModulusTooLong as
    // for key files, TokenFailure, BadUri, CannotOpen, NotRegularFile (the
    // pin-source file), Unsupported, OpenSslFailure.
    core::Status status = core::Status::OpenSslFailure;
    // The public key block, for Written.
    core::Block block{};
    // The modulus, big-endian without leading zero bytes, for Written,
    // ModulusTooShort and ModulusTooLong: a caller words the length problem
    // as it does for a key file.
    std::vector<unsigned char> modulus;
    // The URI of the object that gave the modulus (token and object
    // attributes, as p11-kit writes them), for the same three statuses.
    std::string object;
    // For the other statuses: what happened in plain words (what was
    // searched, the objects of different keys, the other key type, the
    // module's own error); never the PIN. Empty for the three above.
    std::string failure;

    static TokenKey refused(core::Status status, std::string failure)
    {
        TokenKey key;
        key.status = status;
        key.failure = std::move(failure);
        return key;
    }
};

// How many searches are still running after their calls answered
// TokenFailure for want of an answer in time. A program that ends while one
// does may have p11-kit and the module cleaned up under it as the process
// exits: with a search left behind, end the process with _exit (after
// flushing its output) rather than exit.
int searchesLeftBehind();

// The block of the one RSA key that `uri` names. Objects of the same modulus
// are one key: a key pair and its certificate under one label give that key.
// `answerLimit` bounds the wait for the modules (kAnswerLimit unless a test
// wants a shorter one).
TokenKey readTokenKey(std::string_view uri, std::chrono::milliseconds answerLimit = kAnswerLimit);

} // namespace token
} // namespace varnel

#endif
