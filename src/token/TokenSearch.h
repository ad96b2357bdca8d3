// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TOKEN_TOKEN_SEARCH_H
#define VARNEL_TOKEN_TOKEN_SEARCH_H

// The search for the objects that a URI matches, in every slot and token of
// the modules of a search, and what it met on the way.

#include "Modules.h"
#include "P11Kit.h"
#include "PinSource.h"
#include "SearchOutcome.h"
#include "SecretBytes.h"
#include "Status.h"

#include <string>
#include <utility>
#include <vector>

namespace varnel {
namespace token {

// The PIN of a URI: its pin-value, or its pin-source, which is read at most
// once, and only when a token needs a login.
class PinSupply {
public:
    PinSupply(bool hasValue, SecretBytes value, const char *source)
        : given_(hasValue || source), pin_(std::move(value)), source_(source ? source : ""), read_(hasValue)
    {
    }

    bool given() const { return given_; }
    // The PIN; null when its source cannot be read (failure() says why).
    SecretBytes *pin();
    const PinFromSource &failure() const { return failure_; }

private:
    bool given_;
    SecretBytes pin_;
    std::string source_;
    bool read_;
    PinFromSource failure_;
};

// The objects that `uri` matches in the tokens of `modules`, with what the
// search met (the modules' own failures included).
SearchOutcome searchTokens(const P11Kit &kit, const ModuleSet &modules, P11KitUri *uri, PinSupply &pin);

} // namespace token
} // namespace varnel

#endif
