// SPDX-License-Identifier: Apache-2.0
#include "reading/LibraryPem.h"

#include "reading/Findings.h"

#include "ByteStream.h"
#include "PemPublicKey.h"
#include "TextLines.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>
#include <cstring>

namespace varnel {
namespace {

const char kRefusal[] = "the library's key sources do not read this file: ";

bool blank(unsigned char c)
{
    return c <= ' ' || c >= 0x80;
}

// One line of the text, without its line feed, what follows a zero byte
// (a key file's line ends there: ByteStream.h), and the trailing bytes that
// the PEM reader cuts off.
core::TextLine lineAt(const unsigned char *at, const unsigned char *limit)
{
    return core::lineAt(at, limit).cutAt('\0').trimmed(blank);
}

// A block as the explanation names it: where its BEGIN line is, its label,
// and the first lines that matter.
struct Block {
    bool found = false;
    std::size_t lineNumber = 0;
    std::string label;
    bool hasEnd = false;          // an END line of its label follows
    bool otherEnd = false;        // the first END line names another label
    bool innerBegin = false;      // a line inside it starts with '-'
    bool empty = true;            // nothing between BEGIN and END
    int blankLines = 0;
    bool blankFirst = false;      // a blank line comes before the base64
};

Block blockFrom(const unsigned char *data, std::size_t size, std::size_t offset)
{
    Block block;
    std::size_t number = 1;
    for (std::size_t p = 0; p < offset; ++p)
        number += data[p] == '\n';
    const unsigned char *at = data + offset;
    const unsigned char *limit = data + size;
    for (; at < limit; ++number) {
        const core::TextLine line = lineAt(at, limit);
        at = line.next;
        if (!line.startsWith("-----BEGIN ") || line.size() < 16 || std::memcmp(line.end - 5, "-----", 5) != 0)
            continue;
        block.found = true;
        block.lineNumber = number;
        const char *label = reinterpret_cast<const char *>(line.begin + 11);
        block.label.assign(label, strnlen(label, line.size() - 16));
        break;
    }
    while (block.found && at < limit) {
        const core::TextLine line = lineAt(at, limit);
        at = line.next;
        if (line.startsWith("-----END ")) {
            const std::string end(reinterpret_cast<const char *>(line.begin), line.size());
            block.hasEnd = end == "-----END " + block.label + "-----";
            block.otherEnd = !block.hasEnd;
            break;
        }
        if (line.empty()) {
            block.blankFirst = block.blankFirst || block.empty;
            ++block.blankLines;
            continue;
        }
        if (line.begin[0] == '-')
            block.innerBegin = true;
        block.empty = false;
    }
    return block;
}

// The block's label when it is plain text; otherwise no label.
std::string nameOf(const Block &block)
{
    for (const char c : block.label) {
        if (c < ' ' || c > '~')
            return "a PEM block on line " + std::to_string(block.lineNumber);
    }
    return "the " + block.label + " block on line " + std::to_string(block.lineNumber);
}

// Why PEM_read_bio_ex gave up on a block, with OpenSSL's reason.
std::string brokenBlock(const Block &block, int reason)
{
    switch (reason) {
    case PEM_R_BAD_END_LINE:
        if (block.otherEnd)
            return "has no END line of its own";
        if (!block.hasEnd)
            return "has no END line";
        return block.blankLines > 1 ? "has two blank lines in it" : "has a blank line inside its base64";
    case PEM_R_BAD_BASE64_DECODE:
        return "holds a character or padding that is out of place in base64";
    default:
        if (block.innerBegin)
            return "has a line starting with '-' (another BEGIN line) inside it, where base64 ends";
        if (block.empty)
            return "is empty";
        if (block.blankLines > 0 && !block.blankFirst)
            return "has a blank line inside its base64";
        return "has a line of more than 64 characters after a blank line";
    }
}

// The block that they read as the first "PUBLIC KEY" block, what its header
// and bytes were, and the block before which they gave up otherwise.
struct Walk {
    bool failed = false;
    int reason = 0;
    Block block;
    std::string header;
    std::string bytes;
};

Walk walk(const unsigned char *data, std::size_t size)
{
    Walk result;
    const core::ByteStream stream(data, size, core::LineEnds::AtZeroByte);
    if (!stream.get()) {
        result.failed = true;
        return result;
    }
    for (;;) {
        const std::size_t at = size - static_cast<std::size_t>(BIO_pending(stream.get()));
        char *name = nullptr;
        char *header = nullptr;
        unsigned char *bytes = nullptr;
        long length = 0;
        ERR_clear_error();
        const int read = PEM_read_bio_ex(stream.get(), &name, &header, &bytes, &length, PEM_FLAG_EAY_COMPATIBLE);
        const OpenSslMemPtr<char> ownedName(name);
        const OpenSslMemPtr<char> ownedHeader(header);
        const OpenSslMemPtr<unsigned char> ownedBytes(bytes);
        if (!read) {
            result.failed = true;
            result.reason = ERR_GET_REASON(ERR_peek_last_error());
            result.block = blockFrom(data, size, at);
            return result;
        }
        if (std::strcmp(name, PEM_STRING_PUBLIC) != 0)
            continue;
        result.block = blockFrom(data, size, at);
        result.header = header ? header : "";
        result.bytes.assign(reinterpret_cast<const char *>(bytes), static_cast<std::size_t>(length));
        return result;
    }
}

// Why the first "PUBLIC KEY" block gave no key.
std::string unreadBlock(const Walk &walked)
{
    const std::string &header = walked.header;
    if (!header.empty()) {
        if (header.rfind("Proc-Type:", 0) == 0 && header.find("ENCRYPTED") != std::string::npos)
            return "has encryption headers, and no pass phrase is given";
        if (header.find(':') != std::string::npos)
            return "has header lines (\"Name: value\"), which only encrypted blocks may have";
        return "has a blank line inside its base64";
    }
    const unsigned char *p = reinterpret_cast<const unsigned char *>(walked.bytes.data());
    const EvpPkeyPtr other(d2i_PUBKEY(nullptr, &p, static_cast<long>(walked.bytes.size())));
    if (other)
        return "holds a key of type " + keyKindName(EVP_PKEY_base_id(other.get()))
               + ", and they read only the first PUBLIC KEY block";
    if (walked.block.innerBegin)
        return "has a line starting with '-' (another BEGIN line) inside it, where base64 ends";
    return "holds no RSA public key that they read";
}

} // namespace

LibraryReading libraryReading(const unsigned char *data, std::size_t size)
{
    LibraryReading reading;
    if (data)
        reading.key = core::readPemPublicKeyAsFileStream(data, size, core::KeyObject::ReadersOwn).key;
    ERR_clear_error();
    return reading;
}

bool sameModulus(const RSA *a, const RSA *b)
{
    const BIGNUM *na = nullptr;
    const BIGNUM *nb = nullptr;
    RSA_get0_key(a, &na, nullptr, nullptr);
    RSA_get0_key(b, &nb, nullptr, nullptr);
    return na && nb && BN_cmp(na, nb) == 0;
}

std::string explainLibraryRefusal(const unsigned char *data, std::size_t size)
{
    const Walk walked = walk(data, size);
    ERR_clear_error();
    if (walked.failed && (walked.reason == PEM_R_NO_START_LINE || !walked.block.found))
        return std::string(kRefusal) + "they find no PUBLIC KEY block in it";
    const Block &block = walked.block;
    const bool publicKey = block.label == PEM_STRING_PUBLIC;
    const std::string name = publicKey ? "its PUBLIC KEY block on line " + std::to_string(block.lineNumber)
                                       : nameOf(block);
    if (walked.failed)
        return std::string(kRefusal) + name + " " + brokenBlock(block, walked.reason)
               + (publicKey ? "" : ", and they read no further");
    return std::string(kRefusal) + name + " " + unreadBlock(walked);
}

} // namespace varnel
