// SPDX-License-Identifier: Apache-2.0
#include "reading/LibraryPem.h"

#include "reading/Findings.h"
#include "reading/KeyForms.h"

#include "TextLines.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

namespace varnel {
namespace {

const char kRefusal[] = "the library's key sources do not read this file: ";
const char kDashInside[] = "has a line starting with '-' (another BEGIN line) inside it, where base64 ends";

// The block that the reading stopped at, as the explanation names it.
std::string blockName(const core::PemReading &reading, bool publicKey)
{
    const std::string line = " block on line " + std::to_string(reading.block.line);
    if (publicKey)
        return "its " PEM_STRING_PUBLIC + line;
    const core::ByteView &label = reading.label;
    for (std::size_t i = 0; i < label.size; ++i) {
        if (label.data[i] < ' ' || label.data[i] > '~')
            return "a PEM" + line;
    }
    return "the " + std::string(reinterpret_cast<const char *>(label.data), label.size) + line;
}

// What a block holds between its BEGIN line and the line at which it broke,
// line by line, to tell why nothing in it is base64.
struct HeaderLines {
    bool colon = false;       // a line before the first blank line holds a colon
    bool lines = false;       // a line comes before the first blank line
    bool blankLine = false;
};

HeaderLines headerLinesOf(const unsigned char *text, const core::PemReading &reading)
{
    // Each line as the reader sees it: up to a zero byte, without the bytes
    // up to the space and above 0x7F at its end.
    const auto trimmed = [](unsigned char c) { return c <= ' ' || c >= 0x80; };
    HeaderLines found;
    const unsigned char *limit = text + reading.brokenAt.offset;
    const unsigned char *at = core::lineAt(text + reading.block.offset, limit).next;
    while (at < limit && !found.blankLine) {
        const core::TextLine line = core::lineAt(at, limit).cutAt('\0').trimmed(trimmed);
        at = line.next;
        found.blankLine = line.empty();
        found.lines = found.lines || !line.empty();
        found.colon = found.colon || line.contains(":");
    }
    return found;
}

// Why a block with no lines to decode gives nothing: its lines were taken for
// header lines.
std::string noBase64(const unsigned char *text, const core::PemReading &reading)
{
    const HeaderLines header = headerLinesOf(text, reading);
    if (header.colon && !header.blankLine)
        return "has header lines (\"Name: value\") and no blank line after them";
    if (header.lines && !header.colon)
        return "has a blank line inside its base64";
    return "is empty";
}

// Why a block before the first PUBLIC KEY block, or that block, does not
// read.
std::string brokenBlock(const unsigned char *text, const core::PemReading &reading)
{
    switch (reading.broken) {
    case core::PemBreak::TextEnds:
        return "has no END line";
    case core::PemBreak::OtherEndLine:
        return "has no END line of its own";
    case core::PemBreak::SecondBlankLine:
        return "has two blank lines in it";
    case core::PemBreak::LongLineAfterBlank:
        return "has a line of more than 64 characters after a blank line";
    case core::PemBreak::LineAfterShortLine:
        return "has a blank line inside its base64";
    case core::PemBreak::NoBase64:
        return noBase64(text, reading);
    case core::PemBreak::NothingDecoded:
        return reading.base64EndedAtDash ? kDashInside : "is empty";
    case core::PemBreak::BadBase64:
        return reading.base64EndedAtDash ? kDashInside
                                         : "holds a character or padding that is out of place in base64";
    case core::PemBreak::TooLarge:
        return "is larger than their reader takes";
    case core::PemBreak::None:
        break;
    }
    return "does not read";
}

// Why the first PUBLIC KEY block, which reads, gives no key.
std::string unreadBlock(const core::PemReading &reading)
{
    const std::string &header = reading.header;
    if (reading.finding == core::PemFinding::Encrypted
        || (header.rfind("Proc-Type:", 0) == 0 && header.find("ENCRYPTED") != std::string::npos))
        return "has encryption headers, and no pass phrase is given";
    if (reading.finding == core::PemFinding::HeaderLines) {
        if (header.find(':') != std::string::npos)
            return "has header lines (\"Name: value\"), which only encrypted blocks may have";
        return "has a blank line inside its base64";
    }
    // Its bytes are no RSA key that they read: OpenSSL's generic reader
    // names the type of another key.
    const unsigned char *p = reading.der.data;
    const EvpPkeyPtr other(d2i_PUBKEY(nullptr, &p, derLength(reading.der.size)));
    if (other)
        return "holds a key of type " + keyKindName(EVP_PKEY_base_id(other.get()))
               + ", and they read only the first PUBLIC KEY block";
    if (reading.base64EndedAtDash)
        return kDashInside;
    return "holds no RSA public key that they read";
}

} // namespace

core::PemReading libraryReading(const unsigned char *data, std::size_t size, core::KeyBuffers &buffers)
{
    return core::readPublicKeyPem(data, data ? size : 0, core::LineEnds::AtZeroByte, buffers);
}

std::string explainLibraryRefusal(const unsigned char *data, const core::PemReading &reading)
{
    switch (reading.finding) {
    case core::PemFinding::NoBlock:
        return std::string(kRefusal) + "they find no PUBLIC KEY block in it";
    case core::PemFinding::BrokenBlock: {
        const bool publicKey = reading.label == PEM_STRING_PUBLIC;
        return kRefusal + blockName(reading, publicKey) + " " + brokenBlock(data, reading)
               + (publicKey ? "" : ", and they read no further");
    }
    case core::PemFinding::HeaderLines:
    case core::PemFinding::Encrypted:
    case core::PemFinding::NotRsaKey:
        return kRefusal + blockName(reading, true) + " " + unreadBlock(reading);
    case core::PemFinding::Key:
        break;
    }
    return {};
}

} // namespace varnel
