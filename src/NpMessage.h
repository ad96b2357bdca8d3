// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_NP_MESSAGE_H
#define VARNEL_NP_MESSAGE_H

namespace varnel {

// Prints "Error: Np does not fit into the header field" and a line feed on
// standard output and flushes it. The host's standard output is not the
// library's: a write that fails is ignored, a SIGPIPE that it raises is taken
// back (POSIX), and a stream in a Unicode mode gets the text in its own form
// (Windows).
void printNpTooLargeMessage();

} // namespace varnel

#endif
