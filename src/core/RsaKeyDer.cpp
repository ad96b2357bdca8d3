// SPDX-License-Identifier: Apache-2.0
// The structures that d2i_RSA_PUBKEY decodes, with the template rules of
// OpenSSL's decoder (asn1_item_embed_d2i, asn1_template_ex_d2i,
// asn1_d2i_ex_primitive) for each field, and what rsa_pub_decode and
// ossl_rsa_param_decode then ask of the algorithm and the key.
#include "RsaKeyDer.h"

#include "Ber.h"

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <climits>
#include <cstring>

namespace varnel {
namespace core {
namespace {

using ber::Header;

// The content bytes of the algorithms OpenSSL reads as RSA keys.
constexpr unsigned char kRsaEncryption[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
constexpr unsigned char kX500Rsa[] = {0x55, 0x08, 0x01, 0x01};
constexpr unsigned char kRsassaPss[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0A};
constexpr unsigned char kMgf1[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x08};

template <std::size_t N>
bool is(ByteView oid, const unsigned char (&bytes)[N])
{
    return oid.size == N && std::memcmp(oid.data, bytes, N) == 0;
}

long sizeOf(const unsigned char *from, const unsigned char *to)
{
    return static_cast<long>(to - from);
}

// A field as a template reads it: refused, absent (an OPTIONAL field whose
// tag is another), or read.
enum class Got { Refused, Absent, Read };

// AlgorithmIdentifier.
struct Algorithm {
    ByteView oid;
    bool hasParameters = false;
    int parametersType = V_ASN1_UNDEF;  // as ANY types them: the universal tag, or V_ASN1_OTHER
    ByteView parameters;                // for SEQUENCE, SET and other classes: the encoding, header and all
};

class Walker {
public:
    explicit Walker(KeyBuffers &buffers) : buffers_(buffers) {}

    // SubjectPublicKeyInfo {algorithm, subjectPublicKey}: the algorithm and
    // the BIT STRING's bytes.
    bool publicKeyInfo(const unsigned char *&in, long left, Algorithm &algorithm, ByteView &bits)
    {
        return sequence(in, left, false, 2, 0, [&](int field, const unsigned char *&p, long size, bool) {
                   return field == 0 ? algorithmIdentifier(p, size, false, algorithm) : bitString(p, size, bits);
               })
               == Got::Read;
    }

    // RSAPublicKey {modulus, publicExponent}, from the start of `bits`.
    bool rsaPublicKey(ByteView bits, ByteView &modulus)
    {
        const unsigned char *p = bits.data;
        ByteView exponent;
        return sequence(p, static_cast<long>(bits.size), false, 2, 0,
                        [&](int field, const unsigned char *&at, long size, bool) {
                            return bignum(at, size, field == 0 ? modulus : exponent);
                        })
               == Got::Read;
    }

    // RSASSA-PSS-params, from their encoding, as ossl_rsa_pss_decode and
    // ossl_rsa_pss_get_param_unverified take them.
    bool pssParameters(ByteView encoding)
    {
        Algorithm hash;
        Algorithm maskGeneration;
        bool hasHash = false;
        bool hasMaskGeneration = false;
        const unsigned char *p = encoding.data;
        const auto field = [&](int index, const unsigned char *&at, long size, bool optional) {
            ByteView integer;
            switch (index) {
            case 0:
                return explicitly(at, size, 0, optional, hasHash, [&](const unsigned char *&in, long inner) {
                    return algorithmIdentifier(in, inner, false, hash);
                });
            case 1:
                return explicitly(at, size, 1, optional, hasMaskGeneration,
                                  [&](const unsigned char *&in, long inner) {
                                      return algorithmIdentifier(in, inner, false, maskGeneration);
                                  });
            default: {
                bool present = false;
                return explicitly(at, size, index, optional, present, [&](const unsigned char *&in, long inner) {
                    return checkedInteger(in, inner, integer);
                });
            }
            }
        };
        if (sequence(p, static_cast<long>(encoding.size), false, 4, 0xF, field) != Got::Read)
            return false;
        if (hasHash && !digestKnown(hash.oid))
            return false;
        if (!hasMaskGeneration)
            return true;  // MGF1 over SHA-1
        // Only MGF1, and its parameters must be the AlgorithmIdentifier of
        // its digest.
        if (!is(maskGeneration.oid, kMgf1) || !maskGeneration.hasParameters
            || maskGeneration.parametersType != V_ASN1_SEQUENCE)
            return false;
        const unsigned char *at = maskGeneration.parameters.data;
        Algorithm maskHash;
        return algorithmIdentifier(at, static_cast<long>(maskGeneration.parameters.size), false, maskHash)
                   == Got::Read
               && digestKnown(maskHash.oid);
    }

private:
    // The header of a field whose tag must be `tag` of `tagClass`
    // (asn1_check_tlen): a header that does not decode is refused even
    // where the field is OPTIONAL.
    static Got tagged(const unsigned char *&p, long left, int tag, int tagClass, bool optional, Header &header)
    {
        const unsigned char *at = p;
        if (!ber::readHeader(at, left, header))
            return Got::Refused;
        if (header.tag != tag || header.tagClass != tagClass)
            return optional ? Got::Absent : Got::Refused;
        p = at;
        return Got::Read;
    }

    // The header of a field in constructed form: a SEQUENCE, an explicit tag.
    static Got constructed(const unsigned char *&p, long left, int tag, int tagClass, bool optional, Header &header)
    {
        const Got got = tagged(p, left, tag, tagClass, optional, header);
        return got == Got::Read && !header.constructed ? Got::Refused : got;
    }

    // A SEQUENCE of `count` fields, each read by `readField(index, p, left,
    // optional)`; bit i of `optionalFields` says that field i is OPTIONAL.
    // The last field is never taken for absent while content is left, and
    // an indefinite length ends at its end mark, which may come early when
    // the fields after it are OPTIONAL.
    template <typename ReadField>
    static Got sequence(const unsigned char *&in, long left, bool optional, int count, unsigned optionalFields,
                        ReadField readField)
    {
        const unsigned char *p = in;
        Header header;
        const Got got = constructed(p, left, V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL, optional, header);
        if (got != Got::Read)
            return got;
        bool endMarkOwed = header.indefinite;
        long length = header.length;
        int field = 0;
        for (; field < count; ++field) {
            if (length == 0)
                break;
            const unsigned char *start = p;
            if (ber::readEndOfContents(p, length)) {
                if (!endMarkOwed)
                    return Got::Refused;
                length -= sizeOf(start, p);
                endMarkOwed = false;
                break;
            }
            const bool fieldOptional = field < count - 1 && ((optionalFields >> field) & 1);
            const Got read = readField(field, p, length, fieldOptional);
            if (read == Got::Refused)
                return Got::Refused;
            if (read == Got::Absent)
                continue;
            length -= sizeOf(start, p);
        }
        if (endMarkOwed && !ber::readEndOfContents(p, length))
            return Got::Refused;
        if (!header.indefinite && length != 0)
            return Got::Refused;
        for (; field < count; ++field) {
            if (!((optionalFields >> field) & 1))
                return Got::Refused;
        }
        in = p;
        return Got::Read;
    }

    // An EXPLICIT context tag around a field that `readInner(p, left)` reads.
    template <typename ReadInner>
    static Got explicitly(const unsigned char *&in, long left, int tag, bool optional, bool &present,
                          ReadInner readInner)
    {
        const unsigned char *p = in;
        Header header;
        const Got got = constructed(p, left, tag, V_ASN1_CONTEXT_SPECIFIC, optional, header);
        if (got != Got::Read)
            return got;
        const unsigned char *start = p;
        if (readInner(p, header.length) != Got::Read)
            return Got::Refused;
        // The tag's content ends with the field, or at the end mark after it.
        const long rest = header.length - sizeOf(start, p);
        if (header.indefinite ? !ber::readEndOfContents(p, rest) : rest != 0)
            return Got::Refused;
        present = true;
        in = p;
        return Got::Read;
    }

    // The content of a field of universal type `type`; a string type in
    // constructed form is joined into `joined` (and `wasJoined` says so).
    static Got primitive(const unsigned char *&in, long left, int type, std::vector<unsigned char> &joined,
                         ByteView &content, bool &wasJoined)
    {
        const unsigned char *p = in;
        Header header;
        const Got got = tagged(p, left, type, V_ASN1_UNIVERSAL, false, header);
        if (got != Got::Read)
            return got;
        wasJoined = header.constructed;
        if (header.constructed) {
            if (!join(joined, p, header))
                return Got::Refused;
            content = {joined.data(), joined.size()};
        } else {
            content = {p, static_cast<std::size_t>(header.length)};
            p += header.length;
        }
        in = p;
        return Got::Read;
    }

    // The pieces of a universal type in constructed form: only string types
    // may be constructed.
    static bool join(std::vector<unsigned char> &joined, const unsigned char *&p, const Header &header)
    {
        switch (header.tag) {
        case V_ASN1_NULL:
        case V_ASN1_BOOLEAN:
        case V_ASN1_OBJECT:
        case V_ASN1_INTEGER:
        case V_ASN1_ENUMERATED:
            return false;
        default:
            break;
        }
        joined.clear();
        OpenSslBufferGrowth growth;
        // OpenSSL ends the joined bytes with a zero of its own.
        return ber::joinPieces(joined, growth, p, header.length, header.indefinite) && growth.add(1);
    }

    Got objectIdentifier(const unsigned char *&in, long left, bool optional, ByteView &oid)
    {
        const unsigned char *p = in;
        Header header;
        const Got got = tagged(p, left, V_ASN1_OBJECT, V_ASN1_UNIVERSAL, optional, header);
        if (got != Got::Read)
            return got;
        if (header.constructed || !ber::takesContent(V_ASN1_OBJECT, p, header.length))
            return Got::Refused;
        oid = {p, static_cast<std::size_t>(header.length)};
        in = p + header.length;
        return Got::Read;
    }

    // ANY: any element whose content its type takes. SEQUENCE, SET and
    // elements of other classes are kept as they are encoded.
    Got any(const unsigned char *&in, long left, Algorithm &algorithm)
    {
        const unsigned char *p = in;
        Header header;
        if (!ber::readHeader(p, left, header))
            return Got::Refused;
        const int type = header.tagClass == V_ASN1_UNIVERSAL ? header.tag : V_ASN1_OTHER;
        ByteView content;
        if (type == V_ASN1_SEQUENCE || type == V_ASN1_SET || type == V_ASN1_OTHER) {
            if (type != V_ASN1_OTHER && !header.constructed)
                return Got::Refused;
            if (!ber::skipContent(p, header.length, header.indefinite))
                return Got::Refused;
            content = {in, static_cast<std::size_t>(p - in)};
        } else if (header.constructed) {
            if (!join(buffers_.scratch, p, header))
                return Got::Refused;
            content = {buffers_.scratch.data(), buffers_.scratch.size()};
        } else {
            content = {p, static_cast<std::size_t>(header.length)};
            p += header.length;
        }
        if (!ber::takesContent(type, content.data, static_cast<long>(content.size)))
            return Got::Refused;
        algorithm.hasParameters = true;
        algorithm.parametersType = type;
        algorithm.parameters = content;
        in = p;
        return Got::Read;
    }

    // AlgorithmIdentifier {algorithm, parameters ANY OPTIONAL}.
    Got algorithmIdentifier(const unsigned char *&in, long left, bool optional, Algorithm &algorithm)
    {
        algorithm = Algorithm();
        return sequence(in, left, optional, 2, 0x2, [&](int field, const unsigned char *&p, long size, bool opt) {
            return field == 0 ? objectIdentifier(p, size, opt, algorithm.oid) : any(p, size, algorithm);
        });
    }

    // The BIT STRING's bytes after its count of unused bits, with those bits
    // of the last byte cleared.
    Got bitString(const unsigned char *&in, long left, ByteView &bits)
    {
        ByteView content;
        bool joined = false;
        std::vector<unsigned char> &copy = buffers_.bits;
        const Got got = primitive(in, left, V_ASN1_BIT_STRING, copy, content, joined);
        if (got != Got::Read)
            return got;
        if (!ber::takesContent(V_ASN1_BIT_STRING, content.data, static_cast<long>(content.size)))
            return Got::Refused;
        const unsigned unused = content.data[0];
        bits = {content.data + 1, content.size - 1};
        if (unused != 0 && bits.size > 0) {
            if (joined)
                copy.erase(copy.begin());
            else
                copy.assign(bits.data, bits.data + bits.size);
            copy.back() = static_cast<unsigned char>(copy.back() & (0xFFu << unused));
            bits = {copy.data(), copy.size()};
        }
        return Got::Read;
    }

    // An INTEGER read into a BIGNUM: its bytes as they are, whatever they
    // hold, as long as a BIGNUM can be that long.
    static Got bignum(const unsigned char *&in, long left, ByteView &bytes)
    {
        Header header;
        const unsigned char *p = in;
        const Got got = tagged(p, left, V_ASN1_INTEGER, V_ASN1_UNIVERSAL, false, header);
        if (got != Got::Read)
            return got;
        if (header.constructed || header.length > INT_MAX)
            return Got::Refused;
        long significant = header.length;
        for (const unsigned char *at = p; significant > 0 && *at == 0; ++at)
            --significant;
        if (significant > 0 && (significant - 1) / BN_BYTES + 1 > INT_MAX / (4 * BN_BYTES * 8))
            return Got::Refused;
        bytes = {p, static_cast<std::size_t>(header.length)};
        in = p + header.length;
        return Got::Read;
    }

    // An INTEGER read into an ASN1_INTEGER, which checks its encoding.
    static Got checkedInteger(const unsigned char *&in, long left, ByteView &bytes)
    {
        const Got got = bignum(in, left, bytes);
        if (got == Got::Read && !ber::takesContent(V_ASN1_INTEGER, bytes.data, static_cast<long>(bytes.size)))
            return Got::Refused;
        return got;
    }

    // Whether OpenSSL has a digest of that name (EVP_get_digestbyobj): which
    // digests there are is OpenSSL's to say.
    static bool digestKnown(ByteView oid)
    {
        std::vector<unsigned char> encoded{V_ASN1_OBJECT};
        if (oid.size < 0x80) {
            encoded.push_back(static_cast<unsigned char>(oid.size));
        } else {
            unsigned char length[sizeof(std::size_t)];
            int count = 0;
            for (std::size_t rest = oid.size; rest > 0; rest >>= 8)
                length[count++] = static_cast<unsigned char>(rest);
            encoded.push_back(static_cast<unsigned char>(0x80 | count));
            while (count > 0)
                encoded.push_back(length[--count]);
        }
        encoded.insert(encoded.end(), oid.data, oid.data + oid.size);
        ERR_set_mark();
        const unsigned char *p = encoded.data();
        ASN1_OBJECT *object = d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(encoded.size()));
        const bool known = object && EVP_get_digestbynid(OBJ_obj2nid(object)) != nullptr;
        ASN1_OBJECT_free(object);
        ERR_pop_to_mark();
        return known;
    }

    KeyBuffers &buffers_;
};

} // namespace

RsaKeyDer readRsaKeyDer(const unsigned char *der, std::size_t size, KeyBuffers &buffers)
{
    RsaKeyDer result;
    // OpenSSL reads at most what a long counts.
    const long available = size > static_cast<std::size_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(size);
    Walker walker(buffers);
    const unsigned char *p = der;
    Algorithm algorithm;
    ByteView bits;
    if (!der || !walker.publicKeyInfo(p, available, algorithm, bits))
        return result;
    result.algorithm = algorithm.oid;
    const bool pss = is(algorithm.oid, kRsassaPss);
    if (!pss && !is(algorithm.oid, kRsaEncryption) && !is(algorithm.oid, kX500Rsa)) {
        result.finding = DerFinding::OtherAlgorithm;
        return result;
    }
    result.finding = DerFinding::BadRsaKey;
    if (!walker.rsaPublicKey(bits, result.modulus))
        return result;
    // RSASSA-PSS takes no parameters, or a SEQUENCE of its own.
    if (pss && algorithm.hasParameters
        && (algorithm.parametersType != V_ASN1_SEQUENCE || !walker.pssParameters(algorithm.parameters)))
        return result;
    result.finding = DerFinding::RsaKey;
    result.length = static_cast<std::size_t>(p - der);
    return result;
}

} // namespace core
} // namespace varnel
