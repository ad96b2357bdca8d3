// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_LIBRARY_PEM_H
#define VARNEL_KEYHASH_LIBRARY_PEM_H

// What the library's key sources (KeyHashHelper::getKeyHash and
// getKeyHashFromBinaryKey) make of the same bytes, so that the tool gives
// their answer, and can say why when they give none.
//
// They read through the core's PEM key source (PemPublicKey.h: OpenSSL's
// PEM_read_bio_RSA_PUBKEY with a pass-phrase callback that supplies none),
// and so does this, which makes the answer theirs. The rules that follow from
// it, worked out on crafted inputs (the table in
// tests/tool/ToolReaderTest.cpp holds them, each checked against the library):
//  - The text is read as a key file is, in pieces that end at a line feed or
//    after 254 bytes; each piece is a line, so a BEGIN line may start 254
//    bytes into a longer one, and it ends at its first zero byte (a piece that
//    starts with one ends the text). Bytes up to the space (control bytes, blanks, the zero byte) and
//    bytes above 0x7F are cut off the end of each line. A UTF-8 byte-order
//    mark is cut off the first line read while looking for a BEGIN line.
//  - A BEGIN line is "-----BEGIN LABEL-----" from its first byte, in upper
//    case, with one space. Lines before it are passed over.
//  - Every block up to the first "PUBLIC KEY" block is decoded, and a block
//    that fails ends the reading: a broken block of another label is not
//    passed over.
//  - Lines up to a blank line are header lines when one of them holds a
//    colon or a blank line follows them; a "PUBLIC KEY" block with header
//    lines gives no key (encryption headers ask for a pass phrase that is
//    never given). A second blank line breaks the block, and so do, after a
//    blank line, a line longer than 64 characters or a short line that is
//    not the last.
//  - The END line must be "-----END LABEL-----" with the same label; any
//    other line that starts with "-----END " breaks the block. Any other line
//    is base64, a second BEGIN line too: a '-' ends the decoding, and what
//    follows it is ignored.
//  - Spaces and tabs in base64 are passed over; any other byte outside it,
//    '=' out of place, and a block that decodes to nothing break the block.
//  - Only the first "PUBLIC KEY" block is read, and it must hold an RSA (or
//    RSA-PSS) SubjectPublicKeyInfo; bytes after the structure are ignored.

#include "OpenSslOwners.h"

#include <cstddef>
#include <string>

namespace varnel {

struct LibraryReading {
    RsaPtr key;  // null when they read none
};

LibraryReading libraryReading(const unsigned char *data, std::size_t size);

// Both keys have one modulus.
bool sameModulus(const RSA *a, const RSA *b);

// Why the library's key sources read no key from the bytes, in a sentence
// that starts "the library's key sources do not read this file: ".
std::string explainLibraryRefusal(const unsigned char *data, std::size_t size);

} // namespace varnel

#endif
