// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_PEM_READER_H
#define VARNEL_CORE_PEM_READER_H

// The core's reader of the first PEM "PUBLIC KEY" block of a text: it
// decodes the block's base64 and walks its DER to the RSA modulus
// (RsaKeyDer.h), taking exactly what OpenSSL 3.0's PEM_read_bio_RSA_PUBKEY
// takes from the same text and giving the same modulus, without OpenSSL's
// PEM reader. The text rules are those of PEM_read_bio_ex (with
// PEM_FLAG_EAY_COMPATIBLE, as PEM_bytes_read_bio reads) over lines that
// BIO_gets gives, in pieces of at most 254 bytes:
//  - a UTF-8 byte-order mark is cut off the first line read while a BEGIN
//    line is looked for; each line loses its trailing bytes up to the space
//    and above 0x7F; a BEGIN line is "-----BEGIN LABEL-----" from its first
//    byte, and lines before it are passed over;
//  - every block up to the first PUBLIC KEY block must read: one that does
//    not ends the reading;
//  - lines up to a blank line are header lines when one of them holds a
//    colon or a blank line follows them; after the blank line every line but
//    the last must have 64 characters, and a second blank line breaks the
//    block; the END line must name the BEGIN line's label;
//  - the base64 as PemBase64.h decodes it, to at least one byte;
//  - the PUBLIC KEY block's header lines must be encryption headers that
//    OpenSSL knows (its PEM_get_EVP_CIPHER_INFO is asked), and then no pass
//    phrase is given; with no header lines its bytes are read as DER, and
//    what follows the structure is ignored.

#include "ByteView.h"
#include "LineEnds.h"
#include "RsaKeyDer.h"
#include "Status.h"

#include <cstddef>
#include <string>

namespace varnel {
namespace core {

// Where a line starts: its byte offset and its line number (from 1, counted
// in line feeds). A line that BIO_gets cuts into pieces gives each piece
// the place where it starts.
struct PemPlace {
    std::size_t offset = 0;
    std::size_t line = 0;
};

enum class PemFinding {
    Key,          // the first PUBLIC KEY block holds an RSA key: key.modulus
    NoBlock,      // no (further) BEGIN line up to the end of the text
    BrokenBlock,  // a block up to the first PUBLIC KEY block does not read: `broken`
    HeaderLines,  // the PUBLIC KEY block has header lines other than encryption headers
    Encrypted,    // its header lines are encryption headers that OpenSSL knows
    NotRsaKey     // its bytes are no RSA SubjectPublicKeyInfo: key.finding says what they are
};

// Why a block does not read.
enum class PemBreak {
    None,
    TextEnds,            // before the END line (in a key file, also a line that starts with a zero byte)
    OtherEndLine,        // an END line that does not name the block's label
    SecondBlankLine,     // a second blank line
    LongLineAfterBlank,  // after the blank line, a line of more than 64 characters
    LineAfterShortLine,  // after the blank line, a line after a short one
    NoBase64,            // no lines to decode: header lines alone, or none
    BadBase64,           // a character or '=' out of place in the base64
    NothingDecoded,      // base64 that decodes to no byte
    TooLarge             // more lines than OpenSSL's memory buffers hold
};

struct PemReading {
    PemFinding finding = PemFinding::NoBlock;
    PemPlace block;                   // the BEGIN line of the block read, or of the one that broke
    ByteView label;                   // that block's label, in the text (cut at a zero byte, as OpenSSL cuts it)
    PemBreak broken = PemBreak::None;
    PemPlace brokenAt;                // BrokenBlock: the line at which it broke
    bool base64EndedAtDash = false;   // a '-' ended the block's base64 (another BEGIN line in it, say)
    std::string header;               // HeaderLines, Encrypted: the header lines as OpenSSL joins them
    ByteView der;                     // Key, NotRsaKey: the block's bytes, in buffers.der
    RsaKeyDer key;                    // Key, NotRsaKey: what those bytes are
};

// Reads the first PUBLIC KEY block of `size` bytes of text, with lines that
// end as `lineEnds` says: AtLineFeed for text in memory (what OpenSSL's
// memory stream gives), AtZeroByte for the bytes of a key file (what its
// FILE stream gives). What the answer points into is the text's or
// `buffers`'. OpenSSL must be usable (OpenSslReady.h): it names the ciphers
// of encryption headers and the digests of RSASSA-PSS parameters.
PemReading readPublicKeyPem(const unsigned char *text, std::size_t size, LineEnds lineEnds, KeyBuffers &buffers);

// The status that OpenSSL's reader tells for the reading: Written for a key
// (whose modulus the caller then hashes), Encrypted, or NoRsaKey.
Status statusOf(const PemReading &reading);

} // namespace core
} // namespace varnel

#endif
