// SPDX-License-Identifier: Apache-2.0
#include "reading/Findings.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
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

std::vector<unsigned char> modulusOf(core::ByteView bytes)
{
    while (bytes.size > 0 && *bytes.data == 0) {
        ++bytes.data;
        --bytes.size;
    }
    return std::vector<unsigned char>(bytes.data, bytes.data + bytes.size);
}

void Findings::offerModulus(core::ByteView modulus)
{
    if (!done())
        add(FoundKey{modulusOf(modulus), std::string()});
}

void Findings::offer(const RsaPtr &rsa)
{
    if (!rsa || done())
        return;
    const BIGNUM *n = nullptr;
    RSA_get0_key(rsa.get(), &n, nullptr, nullptr);
    FoundKey key;
    if (n) {
        key.modulus.resize(static_cast<std::size_t>(BN_num_bytes(n)));
        BN_bn2bin(n, key.modulus.data());
    }
    add(std::move(key));
}

void Findings::add(FoundKey key)
{
    if (keys_.empty())
        firstInPemPublicKey_ = inPemPublicKey_;
    keys_.push_back(std::move(key));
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
