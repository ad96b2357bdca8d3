/* SPDX-License-Identifier: Apache-2.0 */
/* A host that parses its key with a libcrypto of its own (the SDK's
   libcrypto-3.dll) and hands the key object to varnel-c.dll, which carries
   another copy of the same OpenSSL release: prints the key hash of the
   PEM file given, or the status. */
#include <openssl/pem.h>
#include <stdio.h>
#include <varnel.h>

int main(int argc, char **argv)
{
    unsigned char hash[VARNEL_KEY_HASH_SIZE];
    FILE *file = argc == 2 ? fopen(argv[1], "r") : NULL;
    EVP_PKEY *key = file ? PEM_read_PUBKEY(file, NULL, NULL, NULL) : NULL;
    varnel_status status;
    int i;
    if (!key)
        return 2;
    status = varnel_key_hash_pkey(key, hash);
    if (status != VARNEL_OK)
        printf("status %d\n", (int)status);
    else {
        for (i = 0; i < VARNEL_KEY_HASH_SIZE; ++i)
            printf("%02X", hash[i]);
        printf("\n");
    }
    EVP_PKEY_free(key);
    fclose(file);
    return 0;
}
