// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_LINE_ENDS_H
#define VARNEL_CORE_LINE_ENDS_H

namespace varnel {
namespace core {

// Where a line of PEM text ends, as OpenSSL's BIO_gets gives lines.
enum class LineEnds {
    // At its line feed, as a memory stream gives it.
    AtLineFeed,
    // At its first zero byte, as a stream over a FILE gives it: OpenSSL reads
    // the line with fgets and takes its length with strlen, so a line that
    // starts with a zero byte reads as the end of the text. The bytes after
    // the zero, up to the line feed, are consumed all the same.
    AtZeroByte
};

} // namespace core
} // namespace varnel

#endif
