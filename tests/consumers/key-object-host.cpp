// SPDX-License-Identifier: Apache-2.0
// A host application that parses the key with OpenSSL itself and hands the
// key object to libVarnel: prints the key hash of the PEM public key file
// named on its command line. The key object (rsa_st) is part of libVarnel's
// interface, so this host is built with nothing but what libVarnel's CMake
// package or pkg-config file gives it, OpenSSL's headers and libcrypto
// included.

// The key object is an RSA, whose calls OpenSSL 3 keeps at the 1.1.1 level.
#define OPENSSL_API_COMPAT 0x10101000L

#include <KeyHashHelper.h>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <memory>

namespace {

struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct RsaFree {
    void operator()(RSA *rsa) const { RSA_free(rsa); }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s KEY-FILE\n", argv[0]);
        return 2;
    }
    const std::unique_ptr<BIO, BioFree> file(BIO_new_file(argv[1], "r"));
    if (!file) {
        std::fprintf(stderr, "%s: %s: cannot be opened\n", argv[0], argv[1]);
        return 1;
    }
    const std::unique_ptr<RSA, RsaFree> key(PEM_read_bio_RSA_PUBKEY(file.get(), nullptr, nullptr, nullptr));
    if (!key) {
        std::fprintf(stderr, "%s: %s: no RSA public key\n", argv[0], argv[1]);
        return 1;
    }
    unsigned char hash[16] = {};
    unsigned char *out = hash;
    const int result = KeyHashHelper::GeneratePublicKeyHashFromPublicKey(key.get(), out);
    if (result != KeyHashHelper::KeyHashWritten) {
        std::fprintf(stderr, "%s: %s: no key hash (%d)\n", argv[0], argv[1], result);
        return 1;
    }
    for (const unsigned char byte : hash)
        std::printf("%02X", byte);
    std::printf("\n");
    return 0;
}
