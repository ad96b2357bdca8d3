// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_DER_H
#define VARNEL_KEYHASH_DER_H

// Walks DER structures with OpenSSL's ASN.1 header reader, to tell the form
// of unlabelled input and to take a subject public key out of a certificate
// without decoding the rest of it. BER's indefinite lengths are walked too
// (streaming writers give PKCS #7 bundles such lengths), as OpenSSL's DER
// readers, which the walk hands the structures to, read them.

#include <cstddef>

namespace varnel {
namespace der {

constexpr int kMaxIndefiniteNesting = 64;

struct Element {
    int tag = -1;
    int cls = 0;               // V_ASN1_UNIVERSAL, V_ASN1_CONTEXT_SPECIFIC, ...
    bool constructed = false;
    const unsigned char *begin = nullptr;    // the tag
    const unsigned char *content = nullptr;  // after the length
    std::size_t length = 0;                  // of the content
    std::size_t trailer = 0;                 // 2: the end-of-contents octets of an indefinite length

    const unsigned char *contentEnd() const { return content + length; }
    const unsigned char *end() const { return contentEnd() + trailer; }
    std::size_t size() const { return static_cast<std::size_t>(end() - begin); }
    bool isSequence() const;
    bool isInteger() const;
    bool isBitString() const;
    bool isOctetString() const;
    bool isSet() const;
    bool isObjectIdentifier() const;
    // An OBJECT IDENTIFIER whose encoded content is `oid`.
    bool isObject(const unsigned char *oid, std::size_t oidSize) const;
    template <std::size_t N>
    bool isObject(const unsigned char (&oid)[N]) const { return isObject(oid, N); }
    // A constructed context-specific [number].
    bool isContext(int number) const;
};

// Reads the element that starts at `p`: false unless it ends at or before
// `end` (for an indefinite length, with its end-of-contents octets; such
// lengths nest no deeper than kMaxIndefiniteNesting).
bool readElement(const unsigned char *p, const unsigned char *end, Element &out);

// The input is exactly one SEQUENCE: its length covers every byte.
bool isOneSequence(const unsigned char *data, std::size_t size);

// The elements inside a constructed element, in order.
class Children {
public:
    explicit Children(const Element &parent);
    // False at the end, or when what follows is not an element.
    bool next(Element &out);
    // Every byte of the parent was read as an element.
    bool atEnd() const { return p_ == end_; }

private:
    const unsigned char *p_;
    const unsigned char *end_;
};

// The small non-negative value of an INTEGER; -1 for others.
long smallInteger(const Element &integer);

} // namespace der
} // namespace varnel

#endif
