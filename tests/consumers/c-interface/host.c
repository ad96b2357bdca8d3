/* SPDX-License-Identifier: Apache-2.0 */
/* A C99 host of libvarnel-c. For each file named on its command line it
   prints the key hash that the file function gives and, for a file it can
   read, the one that the PEM function gives for its bytes:
     file <index> <32 hex digits | status <n>>
     pem <index> <32 hex digits | status <n>>
   after the version line and the statuses of calls that pass no input. A
   library of another release than its header is an error. */
#include <varnel.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void print_result(const char *kind, int index, varnel_status status, const unsigned char *hash)
{
    printf("%s %d ", kind, index);
    if (status != VARNEL_OK) {
        printf("status %d\n", (int)status);
        return;
    }
    for (int i = 0; i < VARNEL_KEY_HASH_SIZE; ++i)
        printf("%02X", hash[i]);
    printf("\n");
}

/* The whole file, or NULL when it cannot be read. */
static unsigned char *read_all(const char *path, size_t *size)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return NULL;
    size_t capacity = 4096;
    size_t used = 0;
    unsigned char *bytes = malloc(capacity);
    for (;;) {
        if (!bytes)
            break;
        used += fread(bytes + used, 1, capacity - used, file);
        if (used < capacity)
            break;
        capacity *= 2;
        unsigned char *grown = realloc(bytes, capacity);
        if (!grown) {
            free(bytes);
            bytes = NULL;
            break;
        }
        bytes = grown;
    }
    if (bytes && ferror(file)) {
        free(bytes);
        bytes = NULL;
    }
    fclose(file);
    *size = used;
    return bytes;
}

int main(int argc, char **argv)
{
    unsigned char hash[VARNEL_KEY_HASH_SIZE];
    if (varnel_version_number() != VARNEL_VERSION_NUMBER || strcmp(varnel_version(), VARNEL_VERSION_STRING) != 0) {
        fprintf(stderr, "varnel.h is of release %s (%d), the library of %s (%d)\n", VARNEL_VERSION_STRING,
                VARNEL_VERSION_NUMBER, varnel_version(), varnel_version_number());
        return 1;
    }
    printf("libvarnel-c %s\n", varnel_version());
    printf("null %d\n", (int)varnel_key_hash_file(NULL, hash));
    printf("empty-modulus %d\n", (int)varnel_key_hash_modulus(NULL, 0, hash));
    printf("unknown-status %s\n", varnel_status_text((varnel_status)-1));
    for (int i = 1; i < argc; ++i) {
        print_result("file", i, varnel_key_hash_file(argv[i], hash), hash);
        size_t size = 0;
        unsigned char *bytes = read_all(argv[i], &size);
        if (bytes) {
            print_result("pem", i, varnel_key_hash_pem(bytes, size, hash), hash);
            free(bytes);
        }
    }
    return 0;
}
