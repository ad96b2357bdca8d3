// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CIPHER_REGISTRATION_H
#define VARNEL_CIPHER_REGISTRATION_H

namespace varnel {

// Hosts rely on AES-256-CBC being registered by name after any call. A
// registration replaces the table's entries for its names and frees the old
// ones, which a thread that lists the table meanwhile may still read; so the
// table is filled the way OpenSSL fills it before any cipher look-up or
// listing (once per process, under its own once-lock, which a listing takes
// too), and the cipher is added by hand only when its names still do not lead
// to it (a host removed them, or OpenSSL was told not to load its ciphers).
void registerAes256Cbc();

} // namespace varnel

#endif
