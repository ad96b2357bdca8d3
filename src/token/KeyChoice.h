// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TOKEN_KEY_CHOICE_H
#define VARNEL_TOKEN_KEY_CHOICE_H

// The answer to a search: the one key that the objects found hold, or why
// there is none, in plain words. Objects of one modulus are one key.

#include "SearchOutcome.h"
#include "TokenKey.h"

namespace varnel {
namespace token {

TokenKey chooseKey(const SearchOutcome &outcome);

} // namespace token
} // namespace varnel

#endif
