// SPDX-License-Identifier: Apache-2.0
#include "TokenObjects.h"

#include "OpenSslOwners.h"

#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>
#include <new>

namespace varnel {
namespace token {
namespace {

// No attribute that a key hash needs is anywhere near this long (a
// certificate of a 16384-bit key is a few KiB): a module that claims more
// is not believed, rather than allocated for.
constexpr CK_ULONG kLongestAttribute = 1 << 20;

// One object as seen through one open session. It owns none of the three members, so the session
// has to stay open while it is used; find() in the token search keeps its Session alive until the
// last object is read.
struct Attributes {
    CK_FUNCTION_LIST *module;
    CK_SESSION_HANDLE session;
    CK_OBJECT_HANDLE object;

    // The attribute's bytes; false when the object has none, or will not
    // show it (a sensitive attribute, one hidden without a login).
    bool bytes(CK_ATTRIBUTE_TYPE type, std::vector<unsigned char> &value) const
    {
        // With a null pValue the module reports only the length, which is checked before any
        // memory is set aside for it.
        CK_ATTRIBUTE attribute{type, nullptr, 0};
        if (module->C_GetAttributeValue(session, object, &attribute, 1) != CKR_OK
            || attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION || attribute.ulValueLen > kLongestAttribute)
            return false;
        value.assign(attribute.ulValueLen, 0);
        // An attribute that is present but empty counts as read, so a caller that needs content
        // checks for that itself, as readCertificate does.
        if (value.empty())
            return true;
        attribute.pValue = value.data();
        // ulValueLen still holds the length from the first call and now tells the module how much
        // room there is.
        if (module->C_GetAttributeValue(session, object, &attribute, 1) != CKR_OK
            || attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION || attribute.ulValueLen > value.size())
            return false;
        // The second answer may be shorter than the first. Without the cut, the zeros of the fill
        // would stay at the end and, in a modulus, change its value.
        value.resize(attribute.ulValueLen);
        return true;
    }

    // For attributes of exactly one CK_ULONG; another length counts as unreadable. Callers use
    // `value` only after true.
    bool number(CK_ATTRIBUTE_TYPE type, CK_ULONG &value) const
    {
        CK_ATTRIBUTE attribute{type, &value, sizeof value};
        return module->C_GetAttributeValue(session, object, &attribute, 1) == CKR_OK
               && attribute.ulValueLen == sizeof value;
    }
};

// A vendor class 0x80000001 becomes "object of class 0x80000001". The longest text, with 16 hex
// digits, still fits the buffer.
std::string hexNumber(const char *what, CK_ULONG value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%s 0x%lx", what, static_cast<unsigned long>(value));
    return text;
}

std::string className(CK_OBJECT_CLASS objectClass)
{
    switch (objectClass) {
    case CKO_DATA:
        return "data object";
    case CKO_CERTIFICATE:
        return "certificate";
    case CKO_PUBLIC_KEY:
        return "public key";
    case CKO_PRIVATE_KEY:
        return "private key";
    case CKO_SECRET_KEY:
        return "secret key";
    default:
        return hexNumber("object of class", objectClass);
    }
}

std::string keyTypeName(CK_KEY_TYPE type)
{
    switch (type) {
    case CKK_RSA:
        return "RSA";
    case CKK_DSA:
        return "DSA";
    case CKK_DH:
        return "DH";
    case CKK_EC:
        return "EC";
    case CKK_EC_EDWARDS:
        return "EdDSA";
    case CKK_GOSTR3410:
        return "GOST R 34.10";
    default:
        return hexNumber("key type", type);
    }
}

// 00 00 C5 1B becomes C5 1B, the form that BN_bn2bin gives for certificates, so one key has the
// same bytes from either source. All zeros leave an empty vector.
void stripLeadingZeros(std::vector<unsigned char> &bytes)
{
    std::size_t zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0)
        ++zeros;
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(zeros));
}

// Serves public and private key objects alike, since an RSA key of either class carries
// CKA_MODULUS. The key type is stored first, so it is known even when the modulus is not.
void readKeyObject(const Attributes &attributes, TokenObject &object)
{
    CK_KEY_TYPE type = 0;
    if (!attributes.number(CKA_KEY_TYPE, type)) {
        object.problem = "its key type cannot be read";
        return;
    }
    object.keyType = keyTypeName(type);
    // Another key type is no problem to report: keyType names it, and modulus and problem stay
    // empty.
    if (type != CKK_RSA)
        return;
    std::vector<unsigned char> modulus;
    if (!attributes.bytes(CKA_MODULUS, modulus)) {
        object.problem = "its modulus cannot be read";
        return;
    }
    stripLeadingZeros(modulus);
    if (modulus.empty())
        object.problem = "its modulus is zero";
    else
        object.modulus = std::move(modulus);
}

// The key of an X.509 certificate, read with OpenSSL from its DER value.
void readCertificate(const Attributes &attributes, TokenObject &object)
{
    CK_CERTIFICATE_TYPE type = 0;
    if (!attributes.number(CKA_CERTIFICATE_TYPE, type) || type != CKC_X_509) {
        object.problem = "it is not an X.509 certificate";
        return;
    }
    std::vector<unsigned char> der;
    if (!attributes.bytes(CKA_VALUE, der) || der.empty()) {
        object.problem = "its value cannot be read";
        return;
    }
    // d2i_X509 moves the pointer it is given, so it gets one of its own.
    const unsigned char *p = der.data();
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(
        d2i_X509(nullptr, &p, static_cast<long>(der.size())), &X509_free);
    // The key, and the RSA and BIGNUM taken from it below, belong to the certificate; the modulus
    // is copied out before that is freed.
    const EVP_PKEY *key = certificate ? X509_get0_pubkey(certificate.get()) : nullptr;
    if (!key) {
        object.problem = "its value is not a certificate that OpenSSL reads";
        return;
    }
    const int id = EVP_PKEY_base_id(key);
    // An RSA-PSS key has an ordinary RSA modulus and is treated as RSA.
    if (id != EVP_PKEY_RSA && id != EVP_PKEY_RSA_PSS) {
        const char *name = OBJ_nid2sn(id);
        // OpenSSL's short name for EC is "id-ecPublicKey", hence the case of its own, which
        // matches keyTypeName. OBJ_nid2sn gives null for an id it does not know.
        object.keyType = id == EVP_PKEY_EC ? "EC" : name ? name : "unknown";
        return;
    }
    object.keyType = "RSA";
    const RSA *rsa = EVP_PKEY_get0_RSA(const_cast<EVP_PKEY *>(key));
    const BIGNUM *n = nullptr;
    if (rsa)
        RSA_get0_key(rsa, &n, nullptr, nullptr);
    if (!n || BN_is_zero(n)) {
        object.problem = "its key has no modulus";
        return;
    }
    // BN_bn2bin writes exactly BN_num_bytes bytes, 256 for a 2048-bit modulus, so the buffer is
    // sized first and no leading zeros need stripping.
    object.modulus.assign(static_cast<std::size_t>(BN_num_bytes(n)), 0);
    BN_bn2bin(n, object.modulus.data());
}

std::string objectUri(const P11Kit &kit, const CK_TOKEN_INFO &token, CK_OBJECT_CLASS objectClass,
                      bool classKnown, std::vector<unsigned char> &label, bool hasLabel,
                      std::vector<unsigned char> &id, bool hasId)
{
    const UriPtr uri(kit.p11_kit_uri_new(), UriFree{&kit});
    if (!uri)
        throw std::bad_alloc();
    *kit.p11_kit_uri_get_token_info(uri.get()) = token;
    CK_ATTRIBUTE attributes[] = {
        {CKA_CLASS, &objectClass, sizeof objectClass},
        {CKA_LABEL, label.data(), label.size()},
        {CKA_ID, id.data(), id.size()},
    };
    // In the order of `attributes`. What could not be read is left out of the URI instead of
    // appearing as an empty value.
    const bool wanted[] = {classKnown, hasLabel, hasId};
    for (std::size_t i = 0; i < 3; ++i)
        if (wanted[i])
            kit.p11_kit_uri_set_attribute(uri.get(), &attributes[i]);
    char *text = nullptr;
    if (kit.p11_kit_uri_format(uri.get(), P11_KIT_URI_FOR_OBJECT_ON_TOKEN, &text) != P11_KIT_URI_OK)
        return "an object in token \"" + paddedText(token.label, sizeof token.label) + "\"";
    return takeText(text);
}

} // namespace

// Cuts only at the end: "signing" in a 32-byte label gives 7 characters, inner spaces stay, and a
// blank field gives an empty string.
std::string paddedText(const unsigned char *field, std::size_t size)
{
    while (size > 0 && (field[size - 1] == ' ' || field[size - 1] == 0))
        --size;
    return std::string(reinterpret_cast<const char *>(field), size);
}

// What the module refuses to show ends up in the object's `problem` or `what`, not in a failed
// call, so one unreadable object does not stop the search from listing the rest.
TokenObject readObject(const P11Kit &kit, CK_FUNCTION_LIST *module, CK_SESSION_HANDLE session,
                       CK_OBJECT_HANDLE handle, const CK_TOKEN_INFO &token)
{
    const Attributes attributes{module, session, handle};
    TokenObject object;
    CK_OBJECT_CLASS objectClass = 0;
    // The starting value 0 is also CKO_DATA, so only classKnown tells an unread class from a data
    // object.
    const bool classKnown = attributes.number(CKA_CLASS, objectClass);
    std::vector<unsigned char> label;
    std::vector<unsigned char> id;
    const bool hasLabel = attributes.bytes(CKA_LABEL, label);
    const bool hasId = attributes.bytes(CKA_ID, id);
    object.uri = objectUri(kit, token, objectClass, classKnown, label, hasLabel, id, hasId);
    object.what = classKnown ? className(objectClass) : "object of unknown class";
    if (!classKnown)
        return object;
    switch (objectClass) {
    case CKO_PUBLIC_KEY:
    case CKO_PRIVATE_KEY:
        // Set before the read and kept if it fails or the key is not RSA: one such object is
        // enough for the token search not to try a login.
        object.holdsKey = true;
        readKeyObject(attributes, object);
        break;
    case CKO_CERTIFICATE:
        object.holdsKey = true;
        readCertificate(attributes, object);
        break;
    default:
        break;
    }
    return object;
}

} // namespace token
} // namespace varnel
