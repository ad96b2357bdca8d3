// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CIPHER_REGISTRATION_H
#define VARNEL_CIPHER_REGISTRATION_H

namespace varnel {

// Hosts rely on AES-256-CBC being registered by name after any call of the
// key hash computation. The table is filled once per process, the way OpenSSL
// fills it before any cipher look-up or listing (under its own once-lock,
// which a listing takes too); after that each call only looks the cipher's
// names up, and adds the cipher by hand when they do not lead to it (a host
// removed them, or OpenSSL was told not to load its ciphers). Where the table
// compares names without regard to case (OpenSSL 3), the two names are one
// entry and one look-up answers for both. Registering again on every call
// would replace the table's entries and free the old ones, which a thread
// that lists the table meanwhile may still read.
// OpenSSL must be ready (core::openSslReady) before this is called.
void registerAes256Cbc();

} // namespace varnel

#endif
