// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_FINDINGS_H
#define VARNEL_KEYHASH_FINDINGS_H

// What the readers of one input found, in order of appearance; the readers
// of each form (KeyForms.h, Certificates.h) add to it.

#include "reading/KeyReadResult.h"

#include "ByteView.h"
#include "OpenSslOwners.h"
#include "RsaKeyDer.h"

namespace varnel {

// The name of a key type (EVP_PKEY_EC gives "EC").
std::string keyKindName(int type);

// A modulus given as big-endian bytes as FoundKey holds it: without its
// leading zero bytes.
std::vector<unsigned char> modulusOf(core::ByteView bytes);

class Findings {
public:
    // `buffers` are what the readers' walks of SubjectPublicKeyInfos write
    // (core::readRsaKeyDer), kept by the thread from one input to the next.
    Findings(std::size_t wanted, core::KeyBuffers &buffers) : wanted_(wanted), buffers_(buffers) {}

    core::KeyBuffers &buffers() { return buffers_; }

    bool done() const { return keys_.size() >= wanted_; }
    // Something was recognised: a key of any kind or a form that is named.
    bool recognised() const
    {
        return !keys_.empty() || encrypted_ || !otherKind_.empty() || form_ != UnreadForm::None;
    }

    // Keys offered from here on come from a PEM "PUBLIC KEY" block, or not.
    void setInPemPublicKey(bool inPemPublicKey) { inPemPublicKey_ = inPemPublicKey; }
    // The first key came from a PEM "PUBLIC KEY" block.
    bool firstInPemPublicKey() const { return firstInPemPublicKey_; }

    // A key by its modulus, big-endian (leading zero bytes allowed).
    void offerModulus(core::ByteView modulus);
    // A key that OpenSSL's reader made; nothing for null.
    void offer(const RsaPtr &rsa);

    std::size_t keysFound() const { return keys_.size(); }
    // The subject of the certificate that the last key came from.
    void setLastSubject(std::string subject) { keys_.back().subject = std::move(subject); }

    // Only the first key of another kind is named, so only it needs to be
    // decoded: the generic decoders cost far more than the search.
    bool wantsOtherKind() const { return otherKind_.empty(); }
    void sawOtherKey(int type);

    void sawForm(UnreadForm form)
    {
        if (form_ == UnreadForm::None)
            form_ = form;
    }

    void sawEncryptedKey() { encrypted_ = true; }

    KeyReadResult result();

private:
    void add(FoundKey key);

    std::size_t wanted_;
    core::KeyBuffers &buffers_;
    std::vector<FoundKey> keys_;
    std::string otherKind_;
    UnreadForm form_ = UnreadForm::None;
    bool encrypted_ = false;
    bool inPemPublicKey_ = false;
    bool firstInPemPublicKey_ = false;
};

} // namespace varnel

#endif
