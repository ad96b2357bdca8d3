// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_OPENSSL_READY_H
#define VARNEL_CORE_OPENSSL_READY_H

namespace varnel {
namespace core {

// Whether OpenSSL may be used now; every entry point asks before its first
// OpenSSL call and gives up with OpenSslFailure when not.
//
// The first call in the process initialises OpenSSL without an exit handler
// (OPENSSL_INIT_NO_ATEXIT), unless the host initialised it before: OpenSSL's
// exit-time cleanup frees its tables while the host's other threads, its
// global destructors or its own exit handlers may still be inside a call, and
// a call then reads freed memory. Once OpenSSL has been cleaned up (by the
// host, or by an exit handler that the host's own use of OpenSSL registered)
// it cannot be initialised again: this then answers false, without touching
// any of OpenSSL's tables. After the first call this costs one
// OPENSSL_init_crypto(0) check.
bool openSslReady();

} // namespace core
} // namespace varnel

#endif
