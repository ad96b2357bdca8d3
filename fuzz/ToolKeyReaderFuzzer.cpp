// SPDX-License-Identifier: Apache-2.0
// Fuzzes the key reader of varnel-keyhash through varnel::hashKeys: any
// bytes, PEM with any number of blocks or DER of any structure.
//
// Every key that was hashed has a 32-digit upper-case text that is the text
// of its 16 bytes, and a public key block whose SHA-256 digest begins with
// them; a key that was not has a reason, zero bytes and no text. An input
// that failed lists no keys. The first key is the same with and without all. The
// tool checks beforehand what the library would refuse, so the library's
// message must never reach standard output. Whatever key hash the library's
// file source gives for a file of the bytes, the first key has it, without a
// warning that they disagree.

#include "hashing/KeyHasher.h"

#include "StdoutSink.h"

#include <KeyHashHelper.h>

#include <openssl/err.h>
#include <openssl/sha.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

using Hash = std::array<unsigned char, KeyHashHelper::KeyHashSize>;
using Block = std::array<unsigned char, varnel::layout::kBlockSize>;

std::string upperHexOf(const Hash &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void checkKey(const varnel::KeyHashOutcome &key)
{
    if (key.failure.empty()) {
        check(key.text == upperHexOf(key.hash));
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(key.block.data(), key.block.size(), digest);
        check(std::memcmp(digest, key.hash.data(), key.hash.size()) == 0);
    } else {
        check(key.text.empty() && key.hash == Hash{} && key.block == Block{});
    }
}

bool sameKey(const varnel::KeyHashOutcome &a, const varnel::KeyHashOutcome &b)
{
    return a.failure == b.failure && a.hash == b.hash && a.block == b.block && a.text == b.text;
}

// A file that holds the bytes of one input at a time, for the library's
// file source: the tool reads its inputs from files, as getKeyHash does.
std::string keyFile;

void writeKeyFile(const std::uint8_t *data, std::size_t size)
{
    std::FILE *file = std::fopen(keyFile.c_str(), "wb");
    check(file != nullptr);
    check(std::fwrite(data, 1, size, file) == size);
    check(std::fclose(file) == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    varnelfuzz::sendStdoutToTemporaryFile();
    char name[] = "/tmp/varnel-fuzz-key-XXXXXX";
    const int fd = ::mkstemp(name);
    check(fd >= 0);
    ::close(fd);
    keyFile = name;
    std::atexit([] { std::remove(keyFile.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const long before = varnelfuzz::printedSoFar();
    const varnel::InputOutcome all = varnel::hashKeys(data, size, true);
    const varnel::InputOutcome first = varnel::hashKeys(data, size, false);
    check(varnelfuzz::printedSoFar() == before);
    ERR_clear_error();

    // The library may print its message for a short modulus; that is its own.
    {
        writeKeyFile(data, size);
        const QString text = KeyHashHelper::getKeyHash(QString::fromStdString(keyFile));
        const std::string library = text.toStdString();
        if (!text.isNull() && library != std::string(32, '0'))
            check(all.failure.empty() && all.keys.front().text == library && all.libraryWarning.empty()
                  && first.keys.front().text == library);
    }

    check(all.failure == first.failure);
    if (!all.failure.empty()) {
        check(all.keys.empty() && first.keys.empty() && !all.moreKeys && !first.moreKeys);
        return 0;
    }
    check(!all.keys.empty() && !all.moreKeys);
    check(first.keys.size() == 1 && first.moreKeys == (all.keys.size() > 1));
    for (const varnel::KeyHashOutcome &key : all.keys)
        checkKey(key);
    check(sameKey(first.keys.front(), all.keys.front()));
    return 0;
}
