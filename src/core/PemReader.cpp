// SPDX-License-Identifier: Apache-2.0
// PEM_bytes_read_bio over the text as OpenSSL 3.0 reads it for
// PEM_read_bio_RSA_PUBKEY: get_name, get_header_and_data and sanitize_line of
// crypto/pem/pem_lib.c, step by step, over the pieces that BIO_gets gives.
#include "PemReader.h"

#include "OpenSslBufferGrowth.h"
#include "PemBase64.h"
#include "PemMarkers.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstring>

namespace varnel {
namespace core {
namespace {

// OpenSSL reads lines with BIO_gets into a buffer of LINESIZE (255) bytes:
// at most 254 bytes at a time.
constexpr std::size_t kMostPerPiece = 254;
// After a blank line, each line of base64 but the last holds 64 characters
// and its line feed.
constexpr std::size_t kFullLine = 65;
constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// A piece as BIO_gets gives it: to and with a line feed, or 254 bytes.
struct Piece {
    const unsigned char *data;
    std::size_t length;  // what BIO_gets returns: 0 at the end of the text
};

// A piece as sanitize_line leaves it, without the line feed that it adds.
struct Line {
    const unsigned char *data;
    std::size_t size;
    std::size_t text;  // up to its first zero byte: what OpenSSL's string functions see of it
};

// The first place of one byte value in a part of the text, for parts that
// come one after another: the text is searched a window at a time, so that
// a line costs no search of its own.
class ByteFinder {
public:
    ByteFinder(unsigned char byte, const unsigned char *text, const unsigned char *end)
        : byte_(byte), end_(end), searchedFrom_(text), searchedTo_(text)
    {
    }

    // The first such byte in [from, to), or null. `from` never goes back.
    const unsigned char *firstIn(const unsigned char *from, const unsigned char *to)
    {
        const bool known = from >= searchedFrom_ && (found_ ? found_ >= from : to <= searchedTo_);
        if (!known) {
            constexpr std::size_t kWindow = 4096;
            const std::size_t wanted = std::max(static_cast<std::size_t>(to - from), kWindow);
            searchedFrom_ = from;
            searchedTo_ = from + std::min(wanted, static_cast<std::size_t>(end_ - from));
            found_ = static_cast<const unsigned char *>(
                std::memchr(from, byte_, static_cast<std::size_t>(searchedTo_ - from)));
        }
        return found_ && found_ < to ? found_ : nullptr;
    }

private:
    unsigned char byte_;
    const unsigned char *end_;
    const unsigned char *searchedFrom_;
    const unsigned char *searchedTo_;
    const unsigned char *found_ = nullptr;  // the first in [searchedFrom_, searchedTo_), if any
};

class Pieces {
public:
    Pieces(const unsigned char *text, std::size_t size, LineEnds lineEnds)
        : text_(text), at_(text), end_(text + size), lineEnds_(lineEnds), zeros_('\0', text, end_),
          colons_(':', text, end_)
    {
    }

    PemPlace place() const { return {static_cast<std::size_t>(at_ - text_), line_}; }
    const unsigned char *position() const { return at_; }
    std::size_t left() const { return static_cast<std::size_t>(end_ - at_); }

    Piece next()
    {
        std::size_t taken = std::min(static_cast<std::size_t>(end_ - at_), kMostPerPiece);
        if (const void *feed = std::memchr(at_, '\n', taken)) {
            taken = static_cast<std::size_t>(static_cast<const unsigned char *>(feed) - at_) + 1;
            ++line_;
        }
        Piece piece{at_, taken};
        // A FILE stream's line ends at its first zero byte (fgets, strlen).
        if (lineEnds_ == LineEnds::AtZeroByte) {
            if (const unsigned char *zero = zeros_.firstIn(at_, at_ + taken))
                piece.length = static_cast<std::size_t>(zero - at_);
        }
        at_ += taken;
        return piece;
    }

    // The next line is 64 bytes and a line feed.
    bool fullLineNext() const { return left() >= kFullLine && at_[kFullLine - 1] == '\n'; }
    void skipFullLine()
    {
        at_ += kFullLine;
        ++line_;
    }

    bool holdsColon(const Piece &piece) { return colons_.firstIn(piece.data, piece.data + piece.length) != nullptr; }

    // sanitize_line: a byte-order mark off the first line that a search for
    // a BEGIN line reads, and the trailing bytes up to the space.
    Line sanitized(const Piece &piece, bool firstOfSearch)
    {
        const unsigned char *data = piece.data;
        std::size_t size = piece.length;
        if (firstOfSearch && size > sizeof kByteOrderMark
            && std::memcmp(data, kByteOrderMark, sizeof kByteOrderMark) == 0) {
            data += sizeof kByteOrderMark;
            size -= sizeof kByteOrderMark;
        }
        // OpenSSL compares each byte as a char with ' ': where char is
        // signed, bytes above 0x7F are cut off too.
        while (size > 0 && static_cast<char>(data[size - 1]) <= ' ')
            --size;
        std::size_t text = size;
        if (lineEnds_ == LineEnds::AtLineFeed) {
            if (const unsigned char *zero = zeros_.firstIn(data, data + size))
                text = static_cast<std::size_t>(zero - data);
        }
        return {data, size, text};
    }

private:
    const unsigned char *text_;
    const unsigned char *at_;
    const unsigned char *end_;
    LineEnds lineEnds_;
    std::size_t line_ = 1;
    ByteFinder zeros_;
    ByteFinder colons_;
};

template <std::size_t N>
bool startsWith(const Line &line, const char (&text)[N])
{
    return line.size >= N - 1 && std::memcmp(line.data, text, N - 1) == 0;
}

template <std::size_t N>
bool endsWith(const Line &line, const char (&text)[N])
{
    return line.size >= N - 1 && std::memcmp(line.data + line.size - (N - 1), text, N - 1) == 0;
}

using namespace pem;

// "-----BEGIN LABEL-----" (the two cannot overlap: the first ends in a space).
bool isBeginLine(const Line &line)
{
    return startsWith(line, kBegin) && endsWith(line, kDashes);
}

// The label, as far as a C string of it goes.
ByteView labelOf(const Line &line)
{
    const std::size_t end = line.size - kDashesLength;
    const unsigned char *label = line.data + kBeginLength;
    const void *zero = std::memchr(label, '\0', end - kBeginLength);
    return {label, zero ? static_cast<std::size_t>(static_cast<const unsigned char *>(zero) - label)
                        : end - kBeginLength};
}

bool isEndLineOf(const Line &line, ByteView label)
{
    return line.size == kEndLength + label.size + kDashesLength && startsWith(line, kEnd)
           && std::memcmp(line.data + kEndLength, label.data, label.size) == 0 && endsWith(line, kDashes);
}

// What get_header_and_data and the decoding made of a block.
struct Body {
    PemBreak broken = PemBreak::None;
    PemPlace at;
    // The header lines' pieces, when the block has header lines.
    const unsigned char *headerStart = nullptr;
    const unsigned char *headerEnd = nullptr;
};

Body brokenBody(PemBreak why, PemPlace at)
{
    Body body;
    body.broken = why;
    body.at = at;
    return body;
}

// The lines after the BEGIN line, to and with the END line; the base64 into
// `der`.
Body readBody(Pieces &pieces, ByteView label, PemBase64 &base64, std::vector<unsigned char> &der)
{
    // MAYBE_HEADER, IN_HEADER, POST_HEADER.
    enum class Header { Maybe, In, After };
    Header header = Header::Maybe;
    // The two memory streams that the lines go to: those before a blank line
    // and those after it.
    OpenSslBufferGrowth beforeBlank;
    OpenSslBufferGrowth afterBlank;
    bool partial = false;
    bool lastLineSeen = false;
    const unsigned char *const start = pieces.position();
    const unsigned char *blank = nullptr;
    base64.start(der, pieces.left());
    PemPlace at;
    for (;;) {
        // A line of 64 letters and its line feed, as nearly every line of a
        // key is: no colon, no zero byte, nothing to cut, neither blank nor
        // an END line, and as long as a line after a blank line must be.
        if (header != Header::In && !lastLineSeen && pieces.fullLineNext()
            && base64.takeLetters(pieces.position(), kFullLine - 1)) {
            if (!(header == Header::After ? afterBlank : beforeBlank).add(kFullLine))
                return brokenBody(PemBreak::TooLarge, pieces.place());
            pieces.skipFullLine();
            partial = false;
            continue;
        }
        at = pieces.place();
        const unsigned char *const pieceStart = pieces.position();
        const Piece piece = pieces.next();
        if (piece.length == 0)
            return brokenBody(PemBreak::TextEnds, at);
        // A line feed that follows a piece of 254 bytes ends that line: it is
        // no blank line.
        const bool previousPartial = partial;
        partial = piece.length == kMostPerPiece && piece.data[kMostPerPiece - 1] != '\n';
        // A line with a colon before a blank line makes the lines so far
        // header lines. (A blank line holds none.)
        if (header == Header::Maybe && pieces.holdsColon(piece))
            header = Header::In;
        const Line line = pieces.sanitized(piece, false);
        if (line.size == 0) {
            if (!previousPartial) {
                if (header == Header::After)
                    return brokenBody(PemBreak::SecondBlankLine, at);
                header = Header::After;
                blank = pieceStart;
                base64.start(der, pieces.left());
            }
            continue;
        }
        if (startsWith(line, kEnd)) {
            if (!isEndLineOf(line, label))
                return brokenBody(PemBreak::OtherEndLine, at);
            break;
        }
        if (lastLineSeen)
            return brokenBody(PemBreak::LineAfterShortLine, at);
        // BIO_puts of the line as a C string: its line feed only when no zero
        // byte cuts it short. Both header states write to the first stream.
        const std::size_t kept = line.text + (line.text == line.size ? 1 : 0);
        if (kept > 0 && !(header == Header::After ? afterBlank : beforeBlank).add(kept))
            return brokenBody(PemBreak::TooLarge, at);
        if (header != Header::In)
            base64.feed(line.data, line.text);
        if (header == Header::After) {
            if (line.size + 1 > kFullLine)
                return brokenBody(PemBreak::LongLineAfterBlank, at);
            if (line.size + 1 < kFullLine)
                lastLineSeen = true;
        }
    }
    // Without a blank line the lines before the END line are the base64; with
    // one, those before it are header lines, and those after it the base64.
    const OpenSslBufferGrowth &data = header == Header::Maybe ? beforeBlank : afterBlank;
    if (data.length() == 0)
        return brokenBody(PemBreak::NoBase64, at);
    if (!base64.finish())
        return brokenBody(PemBreak::BadBase64, at);
    // OpenSSL's allocation of no bytes gives no buffer, which fails the read.
    if (der.empty())
        return brokenBody(PemBreak::NothingDecoded, at);
    Body body;
    if (header == Header::After && beforeBlank.length() > 0) {
        body.headerStart = start;
        body.headerEnd = blank;
    }
    return body;
}

// The header lines as OpenSSL joins them: each as a C string, with a line
// feed where no zero byte cuts it short.
std::string headerText(const unsigned char *start, const unsigned char *end, LineEnds lineEnds)
{
    std::string text;
    Pieces pieces(start, static_cast<std::size_t>(end - start), lineEnds);
    while (pieces.position() != end) {
        const Line line = pieces.sanitized(pieces.next(), false);
        if (line.size == 0)
            continue;
        text.append(reinterpret_cast<const char *>(line.data), line.text);
        if (line.text == line.size)
            text += '\n';
    }
    return text;
}

// PEM_get_EVP_CIPHER_INFO's judgement: encryption headers name a cipher that
// OpenSSL has, with an IV of its length.
bool encryptionHeaders(std::string &header)
{
    EVP_CIPHER_INFO cipher;
    ERR_set_mark();
    const bool encrypted = PEM_get_EVP_CIPHER_INFO(&header[0], &cipher) == 1 && cipher.cipher != nullptr;
    ERR_pop_to_mark();
    return encrypted;
}

} // namespace

PemReading readPublicKeyPem(const unsigned char *text, std::size_t size, LineEnds lineEnds, KeyBuffers &buffers)
{
    PemReading reading;
    Pieces pieces(text, text ? size : 0, lineEnds);
    PemBase64 base64;
    for (;;) {
        // The next BEGIN line; the byte-order mark only on the first line
        // that each search reads.
        ByteView label;
        PemPlace begin;
        for (bool first = true;; first = false) {
            begin = pieces.place();
            const Piece piece = pieces.next();
            if (piece.length == 0) {
                reading.finding = PemFinding::NoBlock;
                return reading;
            }
            const Line line = pieces.sanitized(piece, first);
            if (isBeginLine(line)) {
                label = labelOf(line);
                break;
            }
        }
        reading.block = begin;
        reading.label = label;
        const Body body = readBody(pieces, label, base64, buffers.der);
        reading.base64EndedAtDash = base64.endedAtDash();
        if (body.broken != PemBreak::None) {
            reading.finding = PemFinding::BrokenBlock;
            reading.broken = body.broken;
            reading.brokenAt = body.at;
            return reading;
        }
        if (!(label == PEM_STRING_PUBLIC))
            continue;
        if (body.headerStart) {
            reading.header = headerText(body.headerStart, body.headerEnd, lineEnds);
            reading.finding = encryptionHeaders(reading.header) ? PemFinding::Encrypted : PemFinding::HeaderLines;
            return reading;
        }
        reading.der = {buffers.der.data(), buffers.der.size()};
        reading.key = readRsaKeyDer(buffers.der.data(), buffers.der.size(), buffers);
        reading.finding = reading.key.finding == DerFinding::RsaKey ? PemFinding::Key : PemFinding::NotRsaKey;
        return reading;
    }
}

Status statusOf(const PemReading &reading)
{
    switch (reading.finding) {
    case PemFinding::Key:
        return Status::Written;
    case PemFinding::Encrypted:
        return Status::Encrypted;
    default:
        return Status::NoRsaKey;
    }
}

} // namespace core
} // namespace varnel
