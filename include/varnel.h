/* SPDX-License-Identifier: Apache-2.0 */
#ifndef VARNEL_H
#define VARNEL_H

/*
 * varnel.h: the C interface of libVarnel (the library libvarnel-c; on
 * Windows varnel-c.dll), for hosts in any language that can call C: C and
 * C++, Python (ctypes), .NET (P/Invoke), Rust, Go, ...
 *
 * The key hash of an RSA public key is 16 bytes: the first 16 bytes of the
 * SHA-256 digest of a 276-byte public key block, which holds the modulus N
 * (big-endian, from byte 0 of a 256-byte field; the rest of the field zero)
 * and Np = floor(2^2180 / N) (big-endian, ending at byte 275; zero in front).
 * A key hash exists exactly for moduli above 2^2020 and below 2^2048: every
 * RSA key of 2021 to 2048 bits.
 *
 * Every function
 *   - returns a varnel_status and writes its output only when it returns
 *     VARNEL_OK (an output buffer is left as it was otherwise);
 *   - takes output buffers of exactly VARNEL_KEY_HASH_SIZE or
 *     VARNEL_KEY_BLOCK_SIZE bytes, which stay the caller's;
 *   - only reads its inputs, and keeps nothing of them after it returns;
 *   - prints nothing, never ends the process, keeps no state, reads no
 *     configuration of its own and never standard input, asks for no pass
 *     phrase, and may be called from any thread at any time, also from exit
 *     handlers: once OpenSSL has been cleaned up, calls give
 *     VARNEL_ERR_OPENSSL;
 *   - takes sizes as size_t: nothing is limited to what an int holds.
 *
 * The key sources read what libVarnel's C++ interface reads: a file or
 * buffer of PEM text is searched for its first "PUBLIC KEY" block (an X.509
 * SubjectPublicKeyInfo) that holds an RSA key; PKCS #1 "RSA PUBLIC KEY"
 * blocks, private keys and certificates are not read. A key file is a regular
 * file of at most 16 MiB; its name is UTF-8 (on POSIX systems its bytes are
 * the name, whatever they are; on Windows they must be valid UTF-8, or use
 * the _w functions with UTF-16).
 */

/* size_t, and wchar_t for the Windows path functions: stddef.h, which every
   compiler has even without a C library (freestanding), is all it needs. */
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#  define VARNEL_C_CALL __cdecl
#  if defined(VARNEL_C_BUILDING_LIBRARY) || defined(VARNEL_C_STATIC)
#    define VARNEL_C_API
#  else
#    define VARNEL_C_API __declspec(dllimport)
#  endif
#else
#  define VARNEL_C_CALL
#  if defined(__GNUC__)
#    define VARNEL_C_API __attribute__((visibility("default")))
#  else
#    define VARNEL_C_API
#  endif
#endif

/* The sizes of the two results. */
#define VARNEL_KEY_HASH_SIZE 16
#define VARNEL_KEY_BLOCK_SIZE 276

/* Why a function did or did not write its output. The values are fixed;
   later versions may add statuses after the last one, so a host treats any
   value other than VARNEL_OK as a failure, also one it does not know. */
typedef enum varnel_status {
    VARNEL_OK = 0,                    /* the output was written */
    VARNEL_ERR_NULL_ARGUMENT = 1,     /* a pointer that must be given is null */
    VARNEL_ERR_CANNOT_OPEN = 2,       /* the file cannot be opened or read, or its name names no file */
    VARNEL_ERR_NOT_REGULAR_FILE = 3,  /* a directory, FIFO, device, socket or Windows device name */
    VARNEL_ERR_TOO_LARGE = 4,         /* a file of more than 16 MiB */
    VARNEL_ERR_NO_RSA_KEY = 5,        /* no readable RSA public key in the input */
    VARNEL_ERR_ENCRYPTED = 6,         /* the key block is encrypted (a pass phrase is never asked for) */
    VARNEL_ERR_MODULUS_TOO_SHORT = 7, /* modulus not above 2^2020 (a 1024-bit key, say) */
    VARNEL_ERR_MODULUS_TOO_LONG = 8,  /* modulus over 2048 bits (a 4096-bit key, say) */
    VARNEL_ERR_OPENSSL = 9,           /* OpenSSL failed (out of memory), or was cleaned up already */
    /* Keys in PKCS #11 tokens (the _pkcs11 functions). */
    VARNEL_ERR_NO_MATCH = 10,         /* no token, or no object in the tokens, matches the URI */
    VARNEL_ERR_AMBIGUOUS = 11,        /* the URI matches objects of more than one key */
    VARNEL_ERR_TOKEN = 12,            /* a module failed to load or answer, a login failed, or no answer in time */
    VARNEL_ERR_BAD_URI = 13,          /* not a pkcs11: URI that can be followed */
    VARNEL_ERR_UNSUPPORTED = 14       /* tokens cannot be used here: no p11-kit, or a Windows DLL */
} varnel_status;

/* OpenSSL's key object, for hosts that parsed the key themselves. */
struct evp_pkey_st;

/* The key hash of the first RSA public key of the PEM file at `path`. */
VARNEL_C_API varnel_status VARNEL_C_CALL varnel_key_hash_file(const char *path, unsigned char *hash);

/* The same for `length` bytes of PEM text at `pem`, read in place. A length
   of 0 gives VARNEL_ERR_NO_RSA_KEY. */
VARNEL_C_API varnel_status VARNEL_C_CALL varnel_key_hash_pem(const void *pem, size_t length,
                                                             unsigned char *hash);

/* The same for a DER SubjectPublicKeyInfo of an RSA key that spans exactly
   `length` bytes. */
VARNEL_C_API varnel_status VARNEL_C_CALL varnel_key_hash_der(const void *der, size_t length,
                                                             unsigned char *hash);

/* The key hash of the modulus given as `length` big-endian bytes (leading
   zero bytes allowed). Needs no OpenSSL object from the caller. */
VARNEL_C_API varnel_status VARNEL_C_CALL varnel_key_hash_modulus(const unsigned char *modulus, size_t length,
                                                                 unsigned char *hash);

/* The key hash of an RSA (or RSA-PSS) key object; the key stays the
   caller's and is not changed. Other key types give VARNEL_ERR_NO_RSA_KEY. */
VARNEL_C_API varnel_status VARNEL_C_CALL varnel_key_hash_pkey(const struct evp_pkey_st *key,
                                                              unsigned char *hash);

/* The 276-byte public key block from the same inputs; its SHA-256 digest
   begins with the key hash. */
VARNEL_C_API varnel_status VARNEL_C_CALL varnel_key_block_file(const char *path, unsigned char *block);
VARNEL_C_API varnel_status VARNEL_C_CALL varnel_key_block_pem(const void *pem, size_t length,
                                                              unsigned char *block);
VARNEL_C_API varnel_status VARNEL_C_CALL varnel_key_block_der(const void *der, size_t length,
                                                              unsigned char *block);
VARNEL_C_API varnel_status VARNEL_C_CALL varnel_key_block_modulus(const unsigned char *modulus, size_t length,
                                                                  unsigned char *block);
VARNEL_C_API varnel_status VARNEL_C_CALL varnel_key_block_pkey(const struct evp_pkey_st *key,
                                                               unsigned char *block);

/* The key hash (varnel_key_block_pkcs11: the block) of the RSA key in a
   PKCS #11 token (a smart card, an HSM) that `uri` names: a pkcs11: URI
   (RFC 7512) in UTF-8, such as
   "pkcs11:token=signing;object=firmware;type=public". The modules are those
   registered with p11-kit, or the one that the URI's module-path or
   module-name names; libp11-kit.so.0 is loaded at the first such call only.
   The objects the URI matches are public keys, private keys and
   certificates; objects of one modulus are one key, and objects of more than
   one key give VARNEL_ERR_AMBIGUOUS. A private object is read only after a
   login with the URI's pin-value or pin-source (a file); nothing is prompted
   for, and the PIN is not kept. The search runs on a thread of its own, for
   at most 30 seconds: modules and tokens that do not answer by then give
   VARNEL_ERR_TOKEN. Not for exit handlers and global destructors, where
   p11-kit and the modules end their own state. Without p11-kit, and in the
   Windows DLLs, the answer is VARNEL_ERR_UNSUPPORTED. */
VARNEL_C_API varnel_status VARNEL_C_CALL varnel_key_hash_pkcs11(const char *uri, unsigned char *hash);
VARNEL_C_API varnel_status VARNEL_C_CALL varnel_key_block_pkcs11(const char *uri, unsigned char *block);

#if defined(_WIN32)
/* The file functions with a UTF-16 path. */
VARNEL_C_API varnel_status VARNEL_C_CALL varnel_key_hash_file_w(const wchar_t *path, unsigned char *hash);
VARNEL_C_API varnel_status VARNEL_C_CALL varnel_key_block_file_w(const wchar_t *path, unsigned char *block);
#endif

/* The release ("1.0.0.0") and the moment this library was built ("Tuesday
   May 11th 2021, 04:05:48 UTC"), in libVarnel's forms: constant text owned
   by the library, valid while it is loaded. */
VARNEL_C_API const char *VARNEL_C_CALL varnel_version(void);
VARNEL_C_API const char *VARNEL_C_CALL varnel_build_date(void);

/* The English text of a status ("no RSA public key in it"): constant text
   owned by the library; "unknown status" for a value outside the list. */
VARNEL_C_API const char *VARNEL_C_CALL varnel_status_text(varnel_status status);

#ifdef __cplusplus
}
#endif

#endif /* VARNEL_H */
