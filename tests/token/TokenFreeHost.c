/* SPDX-License-Identifier: Apache-2.0 */
/*
 * A host of libvarnel-c that never names a token: after calls of every
 * other kind, p11-kit is not in its memory (/proc/self/maps). Then a call
 * that names one loads it, which shows that the check can see it.
 *
 *   token-free-host KEY_FILE
 *
 * Exits 0 when both hold, 1 otherwise (and says which).
 */
#include <varnel.h>

#include <stdio.h>
#include <string.h>

static int p11_kit_mapped(void)
{
    char line[4096];
    int found = 0;
    FILE *maps = fopen("/proc/self/maps", "r");
    if (!maps) {
        perror("/proc/self/maps");
        return -1;
    }
    while (fgets(line, sizeof line, maps))
        if (strstr(line, "libp11-kit"))
            found = 1;
    fclose(maps);
    return found;
}

int main(int argc, char **argv)
{
    static const unsigned char modulus[] = {0x01};
    unsigned char hash[VARNEL_KEY_HASH_SIZE];
    unsigned char block[VARNEL_KEY_BLOCK_SIZE];
    varnel_status status;
    if (argc != 2) {
        fprintf(stderr, "usage: token-free-host KEY_FILE\n");
        return 2;
    }
    if (varnel_key_hash_file(argv[1], hash) != VARNEL_OK || varnel_key_block_file(argv[1], block) != VARNEL_OK) {
        fprintf(stderr, "%s gives no key hash\n", argv[1]);
        return 1;
    }
    varnel_key_hash_pem("", 0, hash);
    varnel_key_hash_der("", 0, hash);
    varnel_key_hash_modulus(modulus, sizeof modulus, hash);
    varnel_key_hash_pkey(NULL, hash);
    varnel_status_text(VARNEL_ERR_NO_MATCH);
    varnel_version();
    if (p11_kit_mapped() != 0) {
        fprintf(stderr, "p11-kit is loaded although no token was named\n");
        return 1;
    }
    status = varnel_key_hash_pkcs11("pkcs11:object=none?module-path=/nonexistent/module.so", hash);
    if (status != VARNEL_ERR_TOKEN_FAILURE || p11_kit_mapped() != 1) {
        fprintf(stderr, "naming a token gave status %d and %s p11-kit\n", (int)status,
                p11_kit_mapped() == 1 ? "loaded" : "did not load");
        return 1;
    }
    printf("p11-kit loaded at the first call that names a token, not before\n");
    return 0;
}
