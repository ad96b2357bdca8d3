// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_PEM_SCANNER_H
#define VARNEL_KEYHASH_PEM_SCANNER_H

// Finds the PEM blocks of a text: "-----BEGIN LABEL-----" and
// "-----END LABEL-----" lines, each at the start of a line (a BEGIN line may
// start with a UTF-8 byte-order mark), with any text before, between and
// after the blocks. A block whose END line is missing or
// names another label is passed over, and the scan goes on after its BEGIN
// line, so one broken block never hides the blocks after it.

#include <cstddef>
#include <string>
#include <vector>

namespace varnel {

struct PemBlock {
    std::string label;
    const unsigned char *begin = nullptr;  // the BEGIN line, after a byte-order mark in front of it
    const unsigned char *body = nullptr;  // the lines between BEGIN and END
    std::size_t bodySize = 0;
};

class PemScanner {
public:
    PemScanner(const unsigned char *data, std::size_t size);
    // The next block with matching BEGIN and END lines; false at the end.
    bool next(PemBlock &block);

private:
    const unsigned char *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The bytes of a block's body: RFC 1421 header lines, if any, up to an
// empty line, then base64. False when the body is not of that shape.
// `encrypted` tells whether a Proc-Type header marks the bytes as encrypted.
bool decodePemBody(const PemBlock &block, std::vector<unsigned char> &bytes, bool &encrypted);

// The input holds "-----BEGIN " anywhere.
bool containsPemBegin(const unsigned char *data, std::size_t size);

} // namespace varnel

#endif
