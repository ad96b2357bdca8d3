// SPDX-License-Identifier: Apache-2.0
#include "Der.h"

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

bool readElement(const unsigned char *p, const unsigned char *end, Element &out)
{
    if (!p || p >= end)
        return false;
    const std::size_t available = static_cast<std::size_t>(end - p);
    const long max = available > static_cast<std::size_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(available);
    const unsigned char *content = p;
    long length = 0;
    int tag = 0;
    int cls = 0;
    const int info = ASN1_get_object(&content, &length, &tag, &cls, max);
    // 0x80: malformed or longer than what is left; 0x01: indefinite length,
    // which DER does not have.
    if ((info & 0x80) || (info & 0x01) || length < 0)
        return false;
    if (static_cast<std::size_t>(length) > static_cast<std::size_t>(end - content))
        return false;
    out.tag = tag;
    out.cls = cls;
    out.constructed = (info & V_ASN1_CONSTRUCTED) != 0;
    out.begin = p;
    out.content = content;
    out.length = static_cast<std::size_t>(length);
    return true;
}

bool isOneSequence(const unsigned char *data, std::size_t size)
{
    Element top;
    return readElement(data, data + size, top) && top.isSequence() && top.end() == data + size;
}

Children::Children(const Element &parent)
    : p_(parent.constructed ? parent.content : nullptr), end_(parent.constructed ? parent.end() : nullptr)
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
