// SPDX-License-Identifier: Apache-2.0
#include "reading/Certificates.h"

#include "reading/KeyForms.h"

#include <openssl/x509.h>

#include <climits>
#include <memory>
#include <string>

namespace varnel {
namespace {

struct X509NameFree {
    void operator()(X509_NAME *name) const { X509_NAME_free(name); }
};
using X509NamePtr = std::unique_ptr<X509_NAME, X509NameFree>;

struct Asn1ObjectFree {
    void operator()(ASN1_OBJECT *object) const { ASN1_OBJECT_free(object); }
};
using Asn1ObjectPtr = std::unique_ptr<ASN1_OBJECT, Asn1ObjectFree>;

// 1.2.840.113549.1.7.2, PKCS #7 (and CMS) SignedData.
constexpr unsigned char kSignedData[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};

bool isUtf8(const std::string &text)
{
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned long value = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            value = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF.
        const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < least[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

bool oneLine(const std::string &text)
{
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

std::string printed(const X509_NAME *name, unsigned long flags)
{
    const BioPtr out(BIO_new(BIO_s_mem()));
    if (!out || X509_NAME_print_ex(out.get(), name, 0, flags) < 0)
        return {};
    char *data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// The Name that `nameElement` is, made entry by entry from its walk: OpenSSL's
// reader of Names turns every string into UTF-8 (to compare names) and so
// refuses a whole Name for one string that is not valid UTF-8, such as a
// UTF8String that holds other bytes. Null when it is no Name of strings:
// SEQUENCE OF SET OF SEQUENCE { OBJECT IDENTIFIER, string }.
X509NamePtr nameFromWalk(const der::Element &nameElement)
{
    X509NamePtr name(X509_NAME_new());
    der::Children parts(nameElement);
    if (!name || !nameElement.isSequence())
        return nullptr;
    for (der::Element part; parts.next(part);) {
        der::Children attributes(part);
        // 0 starts a part of its own; -1 adds to the one before.
        int set = 0;
        for (der::Element attribute; part.isSet() && attributes.next(attribute); set = -1) {
            der::Children fields(attribute);
            der::Element type;
            der::Element value;
            if (!attribute.isSequence() || !fields.next(type) || !type.isObjectIdentifier() || !fields.next(value)
                || !fields.atEnd() || value.cls != V_ASN1_UNIVERSAL || value.constructed)
                return nullptr;
            const unsigned char *p = type.begin;
            const Asn1ObjectPtr object(d2i_ASN1_OBJECT(nullptr, &p, derLength(type.size())));
            if (!object || value.length > static_cast<std::size_t>(INT_MAX)
                || !X509_NAME_add_entry_by_OBJ(name.get(), object.get(), value.tag, value.content,
                                               static_cast<int>(value.length), -1, set))
                return nullptr;
        }
        if (!part.isSet() || !attributes.atEnd())
            return nullptr;
    }
    return parts.atEnd() ? std::move(name) : nullptr;
}

// A Name on one line, RFC 2253's way (most significant part last, control
// characters and the signs it reserves escaped), in UTF-8; where the strings
// do not make valid UTF-8, with bytes above 0x7F escaped as \XX as well.
std::string subjectOf(const der::Element &nameElement)
{
    const unsigned char *p = nameElement.begin;
    X509NamePtr name(d2i_X509_NAME(nullptr, &p, derLength(nameElement.size())));
    if (!name)
        name = nameFromWalk(nameElement);
    if (!name)
        return {};
    const std::string utf8 = printed(name.get(), XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    if (!utf8.empty() && isUtf8(utf8) && oneLine(utf8))
        return utf8;
    const std::string escaped = printed(name.get(), XN_FLAG_RFC2253);
    return oneLine(escaped) ? escaped : std::string();
}

// A signed structure: SEQUENCE { body SEQUENCE, algorithm SEQUENCE,
// signature BIT STRING }, as certificates and requests are.
bool signedBodyOf(const der::Element &top, der::Element &body)
{
    der::Children parts(top);
    der::Element algorithm;
    der::Element signature;
    return top.isSequence() && parts.next(body) && body.isSequence() && parts.next(algorithm)
           && algorithm.isSequence() && parts.next(signature) && signature.isBitString() && parts.atEnd();
}

// The subject and the subject public key of a TBSCertificate: [0] version
// (optional), serial number, signature algorithm, issuer, validity, subject,
// then the key.
bool certificateFieldsOf(const der::Element &tbs, der::Element &subject, der::Element &spki)
{
    der::Children fields(tbs);
    der::Element field;
    if (!fields.next(field))
        return false;
    if (field.isContext(0) && !fields.next(field))
        return false;
    if (!field.isInteger())
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!fields.next(field) || !field.isSequence())
            return false;
    }
    subject = field;
    return fields.next(spki) && spki.isSequence();
}

// The same of a CertificationRequestInfo: version 0, subject, the key, [0]
// attributes.
bool requestFieldsOf(const der::Element &info, der::Element &subject, der::Element &spki)
{
    der::Children fields(info);
    der::Element version;
    der::Element attributes;
    return fields.next(version) && der::smallInteger(version) == 0 && fields.next(subject)
           && subject.isSequence() && fields.next(spki) && spki.isSequence() && fields.next(attributes)
           && attributes.isContext(0) && fields.atEnd();
}

enum class SignedKind { Certificate, Request, Either };

// Reads the key of the certificate or request that `top` is; false when `top`
// is no signed structure at all.
bool readSigned(const der::Element &top, SignedKind kind, Findings &findings)
{
    der::Element body;
    der::Element subject;
    der::Element spki;
    if (!signedBodyOf(top, body))
        return false;
    const bool found = (kind != SignedKind::Certificate && requestFieldsOf(body, subject, spki))
                       || (kind != SignedKind::Request && certificateFieldsOf(body, subject, spki));
    if (found) {
        const std::size_t before = findings.keysFound();
        readSpki(spki.begin, spki.size(), findings);
        if (findings.keysFound() > before)
            findings.setLastSubject(subjectOf(subject));
    }
    return true;
}

bool readElementAt(const unsigned char *der, std::size_t size, der::Element &top)
{
    return der::readElement(der, der + size, top);
}

} // namespace

bool readSignedDer(const der::Element &top, Findings &findings)
{
    return readSigned(top, SignedKind::Either, findings);
}

// ContentInfo: SEQUENCE { contentType OBJECT IDENTIFIER, [0] EXPLICIT
// SignedData }; SignedData: SEQUENCE { version, digestAlgorithms SET,
// encapsulated ContentInfo SEQUENCE, [0] IMPLICIT certificates (optional),
// [1] IMPLICIT CRLs (optional), signerInfos SET }. Certificates of other
// choices than the plain one (attribute certificates) are passed over.
bool readPkcs7Der(const der::Element &top, Findings &findings)
{
    der::Children info(top);
    der::Element type;
    der::Element content;
    der::Element signedData;
    if (!top.isSequence() || !info.next(type) || !type.isObject(kSignedData) || !info.next(content)
        || !content.isContext(0))
        return false;
    der::Children inside(content);
    if (!inside.next(signedData) || !signedData.isSequence())
        return false;
    der::Children fields(signedData);
    der::Element version;
    der::Element digests;
    der::Element encapsulated;
    der::Element certificates;
    if (!fields.next(version) || !version.isInteger() || !fields.next(digests) || !digests.isSet()
        || !fields.next(encapsulated) || !encapsulated.isSequence())
        return false;
    if (!fields.next(certificates) || !certificates.isContext(0))
        return true;  // a SignedData without certificates holds no key
    der::Children each(certificates);
    for (der::Element certificate; !findings.done() && each.next(certificate);) {
        if (certificate.isSequence())
            readSigned(certificate, SignedKind::Certificate, findings);
    }
    return true;
}

void readCertificate(const unsigned char *der, std::size_t size, Findings &findings)
{
    der::Element top;
    if (readElementAt(der, size, top) && !readSigned(top, SignedKind::Certificate, findings))
        readPkcs7Der(top, findings);
}

void readRequest(const unsigned char *der, std::size_t size, Findings &findings)
{
    der::Element top;
    if (readElementAt(der, size, top))
        readSigned(top, SignedKind::Request, findings);
}

void readPkcs7(const unsigned char *der, std::size_t size, Findings &findings)
{
    der::Element top;
    if (readElementAt(der, size, top))
        readPkcs7Der(top, findings);
}

} // namespace varnel
