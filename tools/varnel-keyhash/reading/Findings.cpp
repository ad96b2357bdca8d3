// SPDX-License-Identifier: Apache-2.0
#include "reading/Findings.h"

#include <openssl/evp.h>
#include <openssl/objects.h>

namespace varnel {

std::string keyKindName(int type)
{
    switch (type) {
    case EVP_PKEY_EC:
        return "EC";
    case EVP_PKEY_DSA:
        return "DSA";
    case EVP_PKEY_DH:
        return "DH";
    case EVP_PKEY_ED25519:
        return "Ed25519";
    case EVP_PKEY_ED448:
        return "Ed448";
    default: {
        const char *name = OBJ_nid2sn(type);
        return name ? name : "unknown";
    }
    }
}

void Findings::sawOtherKey(int type)
{
    if (otherKind_.empty())
        otherKind_ = keyKindName(type);
}

KeyReadResult Findings::result()
{
    KeyReadResult r;
    if (!keys_.empty()) {
        r.outcome = KeyReadOutcome::RsaKey;
        r.keys = std::move(keys_);
    } else if (encrypted_) {
        r.outcome = KeyReadOutcome::EncryptedPrivateKey;
    } else {
        r.outcome = KeyReadOutcome::NoRsaKey;
        r.otherKeyKind = otherKind_;
        if (otherKind_.empty())
            r.form = form_;
    }
    return r;
}

} // namespace varnel
