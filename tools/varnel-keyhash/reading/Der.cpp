// SPDX-License-Identifier: Apache-2.0
#include "reading/Der.h"

#include <openssl/asn1.h>

#include <climits>
#include <cstring>

namespace varnel {
namespace der {

bool Element::isSequence() const
{
    return cls == V_ASN1_UNIVERSAL && tag == V_ASN1_SEQUENCE && constructed;
}

bool Element::isInteger() const
{
    return cls == V_ASN1_UNIVERSAL && tag == V_ASN1_INTEGER && !constructed;
}

bool Element::isBitString() const
{
    return cls == V_ASN1_UNIVERSAL && tag == V_ASN1_BIT_STRING && !constructed;
}

bool Element::isOctetString() const
{
    return cls == V_ASN1_UNIVERSAL && tag == V_ASN1_OCTET_STRING && !constructed;
}

bool Element::isSet() const
{
    return cls == V_ASN1_UNIVERSAL && tag == V_ASN1_SET && constructed;
}

bool Element::isObjectIdentifier() const
{
    return cls == V_ASN1_UNIVERSAL && tag == V_ASN1_OBJECT && !constructed;
}

bool Element::isObject(const unsigned char *oid, std::size_t oidSize) const
{
    return isObjectIdentifier() && length == oidSize && std::memcmp(content, oid, oidSize) == 0;
}

bool Element::isContext(int number) const
{
    return cls == V_ASN1_CONTEXT_SPECIFIC && tag == number && constructed;
}

namespace {

// ASN.1's header bits: 0x80 a malformed header or a length beyond what is
// left, 0x01 an indefinite length (only on a constructed element).
constexpr int kBadHeader = 0x80;
constexpr int kIndefinite = 0x01;

// The header of an element: its info bits, and where its content starts.
struct Header {
    int info = kBadHeader;
    const unsigned char *content = nullptr;
    long length = 0;
    int tag = 0;
    int cls = 0;
};

Header readHeader(const unsigned char *p, const unsigned char *end)
{
    const std::size_t available = static_cast<std::size_t>(end - p);
    const long max = available > static_cast<std::size_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(available);
    Header header;
    header.content = p;
    header.info = ASN1_get_object(&header.content, &header.length, &header.tag, &header.cls, max);
    if (header.length < 0 || static_cast<std::size_t>(header.length) > static_cast<std::size_t>(end - header.content))
        header.info |= kBadHeader;
    return header;
}

// The length of an indefinite-length content that starts at `content`: up
// to the end-of-contents octets that close it, past the elements inside and
// their own indefinite lengths. False when they do not come before `end`.
bool indefiniteLength(const unsigned char *content, const unsigned char *end, std::size_t &length)
{
    int depth = 1;
    for (const unsigned char *p = content; end - p >= 2;) {
        if (p[0] == 0 && p[1] == 0) {
            if (--depth == 0) {
                length = static_cast<std::size_t>(p - content);
                return true;
            }
            p += 2;
            continue;
        }
        const Header inner = readHeader(p, end);
        if (inner.info & kBadHeader)
            return false;
        if (inner.info & kIndefinite) {
            if (++depth > kMaxIndefiniteNesting)
                return false;
            p = inner.content;
        } else {
            p = inner.content + inner.length;
        }
    }
    return false;
}

} // namespace

bool readElement(const unsigned char *p, const unsigned char *end, Element &out)
{
    if (!p || p >= end)
        return false;
    const Header header = readHeader(p, end);
    if (header.info & kBadHeader)
        return false;
    std::size_t length = static_cast<std::size_t>(header.length);
    if ((header.info & kIndefinite) && !indefiniteLength(header.content, end, length))
        return false;
    out.tag = header.tag;
    out.cls = header.cls;
    out.constructed = (header.info & V_ASN1_CONSTRUCTED) != 0;
    out.begin = p;
    out.content = header.content;
    out.length = length;
    out.trailer = (header.info & kIndefinite) ? 2 : 0;
    return true;
}

bool isOneSequence(const unsigned char *data, std::size_t size)
{
    Element top;
    return readElement(data, data + size, top) && top.isSequence() && top.end() == data + size;
}

Children::Children(const Element &parent)
    : p_(parent.constructed ? parent.content : nullptr), end_(parent.constructed ? parent.contentEnd() : nullptr)
{
}

bool Children::next(Element &out)
{
    if (!p_ || p_ == end_)
        return false;
    if (!readElement(p_, end_, out)) {
        p_ = nullptr;
        return false;
    }
    p_ = out.end();
    return true;
}

long smallInteger(const Element &integer)
{
    if (!integer.isInteger() || integer.length == 0 || integer.length > 4 || (integer.content[0] & 0x80))
        return -1;
    long value = 0;
    for (std::size_t i = 0; i < integer.length; ++i)
        value = (value << 8) | integer.content[i];
    return value;
}

} // namespace der
} // namespace varnel
