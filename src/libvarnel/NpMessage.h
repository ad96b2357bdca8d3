// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_NP_MESSAGE_H
#define VARNEL_NP_MESSAGE_H

namespace varnel {

// The one message of the library, printed when Np does not fit its field.
constexpr char kNpTooLargeMessage[] = "Error: Np does not fit into the header field\n";

// Prints the message on standard output and flushes it. The host's standard
// output is not the library's: a write that fails is ignored, and the message
// is written in the form the stream is in (a wide-oriented stream on POSIX
// systems, a Unicode translation mode on Windows). On POSIX systems a SIGPIPE
// that the write itself raises is taken back, so that a pipe without a reader
// does not end the host; one that was pending before, or that another process
// sends meanwhile, stays for the host. NpMessagePosix.cpp and
// NpMessageWindows.cpp hold the two forms.
void printNpTooLargeMessage();

} // namespace varnel

#endif
