// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_PEM_BASE64_H
#define VARNEL_CORE_PEM_BASE64_H

// The base64 of a PEM block, decoded as OpenSSL 3.0's PEM reader decodes it:
// one EVP_DecodeUpdate over all of the block's lines, then EVP_DecodeFinal.
// Fed line by line, it answers as that one call over the joined lines does:
//  - spaces, tabs, carriage returns and line feeds are passed over anywhere;
//  - a '-' ends the base64, and nothing after it is looked at;
//  - any other byte outside the alphabet, a letter after '=', or a third
//    '=' makes it fail;
//  - the letters and '=' signs must come in groups of four in all; what
//    the '=' signs stand for is dropped from the end.

#include <cstddef>
#include <vector>

namespace varnel {
namespace core {

class PemBase64 {
public:
    // Starts again, writing into `out`, which it resizes as it goes;
    // `mostLetters` is the most that the rest of the text holds, to size it
    // once.
    void start(std::vector<unsigned char> &out, std::size_t mostLetters);

    // The bytes of one more line, as the PEM reader keeps them.
    void feed(const unsigned char *text, std::size_t size);

    // The same for a line that holds letters alone, in runs of eight, when
    // no group is begun: false, with nothing taken, when the line holds
    // anything else.
    bool takeLetters(const unsigned char *text, std::size_t size);

    // Ends the decoding: true, with `out` cut to the decoded bytes, when the
    // base64 decodes.
    bool finish();

    // The base64 ended at a '-'.
    bool endedAtDash() const { return state_ == State::Ended; }

private:
    enum class State { Reading, Ended, Failed };

    void reserve(std::size_t letters);

    std::vector<unsigned char> *out_ = nullptr;
    std::size_t written_ = 0;
    State state_ = State::Reading;
    unsigned long group_ = 0;  // the letters of the group so far, 6 bits each
    int inGroup_ = 0;
    int padding_ = 0;          // '=' signs so far
};

} // namespace core
} // namespace varnel

#endif
