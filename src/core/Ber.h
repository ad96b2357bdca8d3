// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_BER_H
#define VARNEL_CORE_BER_H

// The encoding rules of OpenSSL 3.0's ASN.1 decoder (crypto/asn1/tasn_dec.c,
// asn1_lib.c and the content checks of a_int.c, a_object.c, a_bitstr.c),
// for a reader that must take exactly what d2i_RSA_PUBKEY takes. That
// decoder reads some BER besides DER: long-form and padded lengths,
// indefinite lengths on constructed elements, tag numbers in the long form
// even below 31, and strings in constructed pieces. Lengths are `long`, as
// OpenSSL's are, so that the same limits hold on every system.

#include "OpenSslBufferGrowth.h"

#include <cstddef>
#include <vector>

namespace varnel {
namespace core {
namespace ber {

// An element's identifier and length.
struct Header {
    int tag = 0;
    int tagClass = 0;  // the class bits of the identifier: V_ASN1_UNIVERSAL, ..._PRIVATE
    bool constructed = false;
    bool indefinite = false;
    long length = 0;   // of the content; with an indefinite length, all that follows the header
};

// Reads the header at `p`, of an element within `left` bytes, and moves past
// it; false, with `p` left alone, where OpenSSL refuses it: nothing left, an
// identifier or length cut short, a tag number over INT_MAX, a length that
// `long` does not hold or that runs past `left`, an indefinite length on a
// primitive element.
bool readHeader(const unsigned char *&p, long left, Header &header);

// Moves past an end-of-contents mark (two zero bytes) at `p`, if one is there.
bool readEndOfContents(const unsigned char *&p, long left);

// Moves `p` past the content of a constructed element whose content starts
// at `p` (`left` bytes at most): with an indefinite length to the end mark
// that closes it, through any nested ones.
bool skipContent(const unsigned char *&p, long left, bool indefinite);

// Joins the pieces of a string in constructed form, whose content starts at
// `p`, onto `out`, and moves `p` past them. The pieces may themselves be
// constructed, five levels deep; their tags are not checked, as OpenSSL does
// not check them.
bool joinPieces(std::vector<unsigned char> &out, OpenSslBufferGrowth &growth, const unsigned char *&p, long left,
                bool indefinite, int depth = 0);

// Whether OpenSSL's decoder takes `length` bytes of content for an element
// of universal type `type` (its tag number; V_ASN1_OTHER for another class):
// an OBJECT IDENTIFIER must be encoded minimally, a NULL must be empty, a
// BOOLEAN one byte, a BIT STRING must start with a count of unused bits up
// to 7, an INTEGER or ENUMERATED must not be empty nor padded, a BMPString
// must have an even length and a UniversalString a multiple of four.
bool takesContent(int type, const unsigned char *content, long length);

} // namespace ber
} // namespace core
} // namespace varnel

#endif
