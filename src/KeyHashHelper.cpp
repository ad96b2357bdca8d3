// SPDX-License-Identifier: Apache-2.0
#include "KeyHashHelper.h"

#include "CipherRegistration.h"
#include "KeyFile.h"
#include "KeyHashLayout.h"
#include "NpMessage.h"
#include "OpenSslOwners.h"

#include <Converter.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <climits>
#include <cstring>
#include <memory>
#include <utility>

using namespace varnel;

namespace {

using layout::kBlockSize;
using layout::kDividendExponent;
using layout::kModulusFieldSize;
using layout::kNpFieldBits;

// floor(2^2180 / n) in a new big number; null for a zero divisor or when
// OpenSSL fails. The division context lives for the division only.
BignumPtr divideDividendBy(const BIGNUM *n)
{
    if (BN_is_zero(n))
        return nullptr;
    BignumPtr dividend(BN_new());
    if (!dividend || !BN_set_word(dividend.get(), 0) || !BN_set_bit(dividend.get(), kDividendExponent))
        return nullptr;
    BnCtxPtr ctx(BN_CTX_new());
    if (!ctx)
        return nullptr;
    BignumPtr quotient(BN_new());
    if (!quotient || !BN_div(quotient.get(), nullptr, dividend.get(), n, ctx.get()))
        return nullptr;
    return quotient;
}

// Without a callback OpenSSL asks for the pass phrase of a PEM block with
// encryption headers on the terminal, or reads it from the host's standard
// input. This one supplies none, at once: such a block is simply unreadable.
// It reports an error rather than an empty pass phrase, which OpenSSL 3 would
// try, so that a block encrypted under the empty pass phrase stays unreadable
// too, as it is with OpenSSL 1.1.
int noPassPhrase(char *, int, int, void *)
{
    return -1;
}

// Runs a PEM reader that is handed the address of an empty key object. On
// success the reader has freed the empty object and put the parsed key in its
// place, so only the returned key is ours; on failure the empty object is
// released here, at once.
template <typename Reader>
RsaPtr readIntoEmptyKey(RsaPtr empty, Reader read)
{
    RSA *slot = empty.get();
    RSA *parsed = read(&slot);
    if (parsed)
        (void)empty.release();
    return RsaPtr(parsed);
}

// The key hash text of `key`, or the text of 16 zero bytes when there is no
// key or it has no key hash. The key is released as soon as the hash is
// written, the buffer once the text is made.
QString keyHashTextOf(RsaPtr key)
{
    const std::unique_ptr<unsigned char[]> keyHash(new unsigned char[KeyHashHelper::KeyHashSize]());
    unsigned char *buffer = keyHash.get();
    KeyHashHelper::GeneratePublicKeyHashFromPublicKey(key.get(), buffer);
    key.reset();
    return Converter::convertByteArrayToHexString(buffer, KeyHashHelper::KeyHashSize,
                                                  /*upperCase=*/true, /*compact=*/true,
                                                  /*withPrefix=*/false);
}

} // namespace

int KeyHashHelper::GeneratePublicKeyHashFromPublicKey(rsa_st *key, unsigned char *&keyHash)
{
    unsigned char block[kBlockSize] = {};
    unsigned char digest[SHA256_DIGEST_LENGTH] = {};

    registerAes256Cbc();

    SHA256_CTX sha;
    const bool shaReady = SHA256_Init(&sha) == 1;

    if (!key || !keyHash)
        return NullKey;

    const BIGNUM *n = nullptr;
    RSA_get0_key(key, &n, nullptr, nullptr);
    if (!n || BN_is_zero(n))
        return CryptoFailure;
    if (BN_num_bytes(n) > kModulusFieldSize)
        return ModulusTooLong;

    const BignumPtr np = divideDividendBy(n);
    if (!np)
        return CryptoFailure;

    BN_bn2bin(n, block);

    const int npBits = BN_num_bits(np.get());
    if (npBits > kNpFieldBits) {
        printNpTooLargeMessage();
        return NpTooLarge;
    }
    const int npBytes = (npBits + 7) / 8;
    BN_bn2bin(np.get(), block + kBlockSize - npBytes);

    if (!shaReady || SHA256_Update(&sha, block, sizeof block) != 1 || SHA256_Final(digest, &sha) != 1)
        return CryptoFailure;

    std::memcpy(keyHash, digest, KeyHashSize);
    return KeyHashWritten;
}

void KeyHashHelper::calculate_np(bignum_st *np, const bignum_st *n)
{
    if (!np || !n)
        return;
    // Divide into a number of our own so that a failure leaves `np` as it was.
    const BignumPtr quotient = divideDividendBy(n);
    if (quotient)
        BN_copy(np, quotient.get());
}

bool KeyHashHelper::simpleSHA256(void *data, unsigned long length, unsigned char *digest)
{
    SHA256_CTX sha;
    if (SHA256_Init(&sha) != 1)
        return false;
    if (SHA256_Update(&sha, data, length) != 1)
        return false;
    return SHA256_Final(digest, &sha) == 1;
}

QString KeyHashHelper::getKeyHash(QString path)
{
    if (path.isEmpty())
        return QString();

    const KeyFile keyFile = openKeyFile(path);
    if (keyFile.tooLarge)
        return keyHashTextOf(nullptr);
    const FilePtr &file = keyFile.stream;
    if (!file)
        return QString();

    RsaPtr empty(RSA_new());
    if (!empty)
        return QString();

    RsaPtr key = readIntoEmptyKey(std::move(empty), [&file](RSA **slot) {
        return PEM_read_RSA_PUBKEY(file.get(), slot, noPassPhrase, nullptr);
    });
    return keyHashTextOf(std::move(key));
}

QString KeyHashHelper::getKeyHashFromBinaryKey(const void *data, unsigned int length)
{
    if (!data)
        return QString();

    RsaPtr empty(RSA_new());
    if (!empty)
        return QString();

    RsaPtr key;
    // BIO_new_mem_buf takes a signed length, and any negative one means text
    // that ends at its first zero byte. Only 0xFFFFFFFF means that here; a
    // memory stream holds at most INT_MAX bytes, so a longer buffer is not
    // read at all and gives no key.
    const bool zeroTerminated = length == 0xFFFFFFFFu;
    if (zeroTerminated || length <= static_cast<unsigned int>(INT_MAX)) {
        const BioPtr stream(BIO_new_mem_buf(data, zeroTerminated ? -1 : static_cast<int>(length)));
        if (stream) {
            key = readIntoEmptyKey(std::move(empty), [&stream](RSA **slot) {
                return PEM_read_bio_RSA_PUBKEY(stream.get(), slot, noPassPhrase, nullptr);
            });
        }
    } // the memory stream (and an unused empty key) are released before hashing
    empty.reset();
    return keyHashTextOf(std::move(key));
}
