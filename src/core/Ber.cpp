// SPDX-License-Identifier: Apache-2.0
#include "Ber.h"

#include <openssl/asn1.h>

#include <climits>
#include <cstdint>

namespace varnel {
namespace core {
namespace ber {
namespace {

// How deep constructed strings may nest (ASN1_MAX_STRING_NEST).
constexpr int kMostStringNesting = 5;

// c2i_ibuf: not empty, and no byte of padding that the value does not need.
bool takesInteger(const unsigned char *content, long length)
{
    if (length <= 0)
        return false;
    if (length == 1)
        return true;
    const int negative = content[0] & 0x80;
    bool padded = false;
    if (content[0] == 0) {
        padded = true;
    } else if (content[0] == 0xFF) {
        // All ones and zeros after it is the one negative number that needs
        // its first byte.
        for (long i = 1; i < length && !padded; ++i)
            padded = content[i] != 0;
    }
    if (padded && negative == (content[1] & 0x80))
        return false;
    // The value is kept in an ASN1_STRING, whose length is an int.
    return length - (padded ? 1 : 0) < INT_MAX;
}

// ossl_c2i_ASN1_OBJECT: at least one byte, the last one ends a
// subidentifier, and no subidentifier starts with 0x80.
bool takesObjectIdentifier(const unsigned char *content, long length)
{
    if (length <= 0 || length > INT_MAX || (content[length - 1] & 0x80))
        return false;
    for (long i = 0; i < length; ++i) {
        if (content[i] == 0x80 && (i == 0 || !(content[i - 1] & 0x80)))
            return false;
    }
    return true;
}

} // namespace

bool readHeader(const unsigned char *&pp, long omax, Header &header)
{
    // ASN1_get_object, step by step: `max` counts what is left.
    if (omax <= 0)
        return false;
    const unsigned char *p = pp;
    long max = omax;
    const bool constructed = (*p & V_ASN1_CONSTRUCTED) != 0;
    const int tagClass = *p & V_ASN1_PRIVATE;
    long tag = *p & V_ASN1_PRIMITIVE_TAG;
    if (tag == V_ASN1_PRIMITIVE_TAG) {
        ++p;
        if (--max == 0)
            return false;
        tag = 0;
        while (*p & 0x80) {
            tag = (tag << 7) | (*p++ & 0x7F);
            if (--max == 0 || tag > (INT_MAX >> 7))
                return false;
        }
        tag = (tag << 7) | (*p++ & 0x7F);
        if (--max == 0)
            return false;
    } else {
        ++p;
        if (--max == 0)
            return false;
    }
    // asn1_get_length: the short form, the long form with any number of
    // leading zero bytes, or 0x80 for an indefinite length.
    --max;
    bool indefinite = false;
    long length = 0;
    if (*p == 0x80) {
        indefinite = true;
        ++p;
    } else {
        int count = *p & 0x7F;
        if (*p++ & 0x80) {
            if (max < count)
                return false;
            while (count > 0 && *p == 0) {
                ++p;
                --count;
            }
            if (count > static_cast<int>(sizeof(long)))
                return false;
            unsigned long value = 0;
            for (; count > 0; --count)
                value = (value << 8) | *p++;
            if (value > static_cast<unsigned long>(LONG_MAX))
                return false;
            length = static_cast<long>(value);
        } else {
            length = count;
        }
    }
    if (indefinite && !constructed)
        return false;
    const long after = omax - static_cast<long>(p - pp);
    if (length > after)
        return false;
    header.tag = static_cast<int>(tag);
    header.tagClass = tagClass;
    header.constructed = constructed;
    header.indefinite = indefinite;
    header.length = indefinite ? after : length;
    pp = p;
    return true;
}

bool readEndOfContents(const unsigned char *&p, long left)
{
    if (left < 2 || p[0] != 0 || p[1] != 0)
        return false;
    p += 2;
    return true;
}

bool skipContent(const unsigned char *&in, long left, bool indefinite)
{
    // asn1_find_end: count the end marks that are still owed.
    if (!indefinite) {
        in += left;
        return true;
    }
    std::uint32_t owed = 1;
    const unsigned char *p = in;
    while (left > 0) {
        if (readEndOfContents(p, left)) {
            if (--owed == 0)
                break;
            left -= 2;
            continue;
        }
        const unsigned char *start = p;
        Header header;
        if (!readHeader(p, left, header))
            return false;
        if (header.indefinite) {
            if (owed == UINT32_MAX)
                return false;
            ++owed;
        } else {
            p += header.length;
        }
        left -= static_cast<long>(p - start);
    }
    if (owed != 0)
        return false;
    in = p;
    return true;
}

bool joinPieces(std::vector<unsigned char> &out, OpenSslBufferGrowth &growth, const unsigned char *&in, long left,
                bool indefinite, int depth)
{
    // asn1_collect.
    const unsigned char *p = in;
    while (left > 0) {
        const unsigned char *start = p;
        if (readEndOfContents(p, left)) {
            if (!indefinite)
                return false;
            indefinite = false;
            break;
        }
        Header header;
        if (!readHeader(p, left, header))
            return false;
        if (header.constructed) {
            if (depth >= kMostStringNesting
                || !joinPieces(out, growth, p, header.length, header.indefinite, depth + 1))
                return false;
        } else if (header.length > 0) {
            if (!growth.add(static_cast<std::size_t>(header.length)))
                return false;
            out.insert(out.end(), p, p + header.length);
            p += header.length;
        }
        left -= static_cast<long>(p - start);
    }
    if (indefinite)
        return false;
    in = p;
    return true;
}

bool takesContent(int type, const unsigned char *content, long length)
{
    // asn1_ex_c2i, for each type as ANY holds it.
    switch (type) {
    case V_ASN1_OBJECT:
        return takesObjectIdentifier(content, length);
    case V_ASN1_NULL:
        return length == 0;
    case V_ASN1_BOOLEAN:
        return length == 1;
    case V_ASN1_BIT_STRING:
        return length >= 1 && length <= INT_MAX && content[0] <= 7;
    case V_ASN1_INTEGER:
    case V_ASN1_ENUMERATED:
        return takesInteger(content, length);
    default:
        // Kept in an ASN1_STRING, whose length is an int.
        if (length >= INT_MAX)
            return false;
        if (type == V_ASN1_BMPSTRING && (length & 1))
            return false;
        return type != V_ASN1_UNIVERSALSTRING || (length & 3) == 0;
    }
}

} // namespace ber
} // namespace core
} // namespace varnel
