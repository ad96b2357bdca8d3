// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TOKEN_SEARCH_OUTCOME_H
#define VARNEL_TOKEN_SEARCH_OUTCOME_H

// What a search of the tokens found, and what it met on the way: the objects
// that the URI matches, and the modules, tokens and slots it went through.

#include "Status.h"

#include <string>
#include <vector>

namespace varnel {
namespace token {

// What one object of a token holds of a key.
struct TokenObject {
    // The object's own URI (its token, class, label and id), for messages.
    std::string uri;
    // "public key", "private key", "certificate", "data object", ...
    std::string what;
    // A public or private key object or a certificate: an object that may
    // hold a public key.
    bool holdsKey = false;
    // "RSA", "EC", "EdDSA", ...; empty when not known.
    std::string keyType;
    // For an RSA key whose modulus could be read: big-endian, without zero
    // bytes in front.
    std::vector<unsigned char> modulus;
    // Why a key object gives no modulus ("its modulus cannot be read").
    std::string problem;
};

struct SearchOutcome {
    // Every object that the URI matches, in every token searched.
    std::vector<TokenObject> objects;
    // The modules: what the URI asks for ("the modules registered with
    // p11-kit"), those that started, and for a module-name that names none
    // of the registered modules, their names.
    std::string modulesAsked;
    std::vector<std::string> modulesStarted;
    std::vector<std::string> otherModules;
    // The tokens that the URI matches, and those it does not
    // ("token "signing" (softhsm2)").
    std::vector<std::string> searched;
    std::vector<std::string> otherTokens;
    // Slots that the URI matches without a token in them.
    std::vector<std::string> emptySlots;
    // Modules, tokens and logins that failed, with the module's reason.
    std::vector<std::string> failures;
    // Tokens searched without a login, which would show private objects
    // after one: the URI gave no PIN.
    std::vector<std::string> needLogin;
    // Tokens that the URI's PIN was not tried on, since it matches more than
    // one that has logins.
    std::vector<std::string> pinWithheld;
    // A refusal that ended the search: the pin-source cannot be read.
    core::Status stop = core::Status::Written;
    std::string stopReason;
};

} // namespace token
} // namespace varnel

#endif
