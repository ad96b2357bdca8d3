// SPDX-License-Identifier: Apache-2.0
#include "KeyHashHelper.h"

#include "ByteStream.h"
#include "CipherRegistration.h"
#include "KeyFile.h"
#include "NpMessage.h"
#include "OpenSslOwners.h"
#include "OpenSslReady.h"
#include "PemPublicKey.h"
#include "PublicKeyBlock.h"

#include <Converter.h>

#include <openssl/rsa.h>

#include <climits>
#include <cstring>
#include <memory>
#include <utility>

using namespace varnel;

namespace {

// The key hash of `key` into `keyHash`, once OpenSSL is known to be ready:
// what GeneratePublicKeyHashFromPublicKey does after that check, so that the
// key sources, which have made the check already, do not make it twice.
int computeKeyHash(const RSA *key, unsigned char *keyHash)
{
    registerAes256Cbc();
    if (!key || !keyHash)
        return KeyHashHelper::NullKey;

    const BIGNUM *n = nullptr;
    RSA_get0_key(key, &n, nullptr, nullptr);
    if (!n || BN_is_zero(n))
        return KeyHashHelper::CryptoFailure;

    core::Block block;
    switch (core::blockOf(n, block, core::Dividend::FromWordZero)) {
    case core::Status::Written:
        break;
    case core::Status::ModulusTooLong:
        return KeyHashHelper::ModulusTooLong;
    case core::Status::ModulusTooShort:
        // The host learns it from the result; the line is what hosts have
        // always seen on standard output. The process is not ended.
        printNpTooLargeMessage();
        return KeyHashHelper::NpTooLarge;
    default:
        return KeyHashHelper::CryptoFailure;
    }
    core::KeyHash hash;
    if (!core::keyHashOfBlock(block, hash))
        return KeyHashHelper::CryptoFailure;
    std::memcpy(keyHash, hash.data(), hash.size());
    return KeyHashHelper::KeyHashWritten;
}

// The text of what `fill` leaves in a key hash buffer of zeros: 32 hex
// digits. The buffer is released once the text is made.
template <typename Fill>
QString keyHashText(Fill fill)
{
    const std::unique_ptr<unsigned char[]> keyHash(new unsigned char[KeyHashHelper::KeyHashSize]());
    fill(keyHash.get());
    return Converter::convertByteArrayToHexString(keyHash.get(), KeyHashHelper::KeyHashSize,
                                                  /*upperCase=*/true, /*compact=*/true,
                                                  /*withPrefix=*/false);
}

// The key hash text of `key`, or the text of 16 zero bytes when there is no
// key or it has no key hash; OpenSSL is ready. The key is released as soon
// as the hash is written.
QString keyHashTextOf(RsaPtr key)
{
    return keyHashText([&key](unsigned char *buffer) {
        computeKeyHash(key.get(), buffer);
        key.reset();
    });
}

// The text of 16 zero bytes for a source that found no key before it asked
// whether OpenSSL is ready: the call then makes that check, and registers
// the cipher when OpenSSL is ready, as every call does.
QString zeroKeyHashText()
{
    return keyHashText([](unsigned char *buffer) {
        KeyHashHelper::GeneratePublicKeyHashFromPublicKey(nullptr, buffer);
    });
}

// The text for what a PEM reader found: the key's hash text, the zero text
// when it found no key, and the null text when no empty key object or no
// stream over the bytes could be made for it.
QString textOf(core::PemRead read)
{
    if (read.status == core::Status::OpenSslFailure)
        return QString();
    return keyHashTextOf(std::move(read.key));
}

} // namespace

int KeyHashHelper::GeneratePublicKeyHashFromPublicKey(rsa_st *key, unsigned char *&keyHash)
{
    // After OpenSSL's cleanup (at the host's exit, say) its tables are gone:
    // nothing of it is touched then, the key object included. A missing
    // argument needs no OpenSSL and is told as at any other time; while
    // OpenSSL can be used, the cipher is registered for it as for a key.
    if (!core::openSslReady())
        return key && keyHash ? CryptoFailure : NullKey;
    return computeKeyHash(key, keyHash);
}

void KeyHashHelper::calculate_np(bignum_st *np, const bignum_st *n)
{
    if (!np || !n || !core::openSslReady())
        return;
    // Divide into a number of our own so that a failure leaves `np` as it was.
    const BignumPtr quotient = core::npOf(n, core::Dividend::FromWordZero);
    if (quotient)
        BN_copy(np, quotient.get());
}

bool KeyHashHelper::simpleSHA256(void *data, unsigned long length, unsigned char *digest)
{
    if (!core::openSslReady())
        return false;
    core::Digest full;
    if (!core::sha256(data, length, full))
        return false;
    std::memcpy(digest, full.data(), full.size());
    return true;
}

QString KeyHashHelper::getKeyHash(QString path)
{
    if (path.isEmpty())
        return QString();
    core::NativePath name;
    if (!core::nativePathFromUtf16(reinterpret_cast<const char16_t *>(path.utf16()),
                                   static_cast<std::size_t>(path.size()), name))
        return QString();

    // Text mode, as the C library's "r" reads, on purpose: on Windows CR LF
    // becomes LF and a Ctrl-Z ends the file, as hosts have always had it.
    core::KeyFileContent file = core::readKeyFile(name, core::FileMode::Text);
    // Over the bound (at open time, or grown past it while it was read) it
    // is no key file, and a file whose reading failed holds no readable key;
    // anything that was not opened gives the null text.
    if (file.refusal == core::OpenRefusal::TooLarge || (file.opened && file.refusal != core::OpenRefusal::None))
        return zeroKeyHashText();
    if (file.refusal != core::OpenRefusal::None)
        return QString();
    if (!core::openSslReady())
        return zeroKeyHashText();
    // Read as OpenSSL's reader reads a FILE stream. A stream that cannot be
    // made reads as text without a key, as in that reader.
    const core::ByteStream stream(file.bytes.data(), file.bytes.size(), core::LineEnds::AtZeroByte);
    return textOf(core::readPemPublicKey(stream.get(), core::KeyObject::Prepared));
}

QString KeyHashHelper::getKeyHashFromBinaryKey(const void *data, unsigned int length)
{
    if (!data)
        return QString();
    if (!core::openSslReady())
        return zeroKeyHashText();

    // Any negative length means text that ends at its first zero byte to
    // OpenSSL; only 0xFFFFFFFF means that here. A memory stream holds at most
    // INT_MAX bytes, so a longer buffer is not read at all and gives no key.
    if (length == 0xFFFFFFFFu)
        return textOf(core::readPemPublicKeyToZero(static_cast<const char *>(data), core::KeyObject::Prepared));
    if (length > static_cast<unsigned int>(INT_MAX))
        return keyHashTextOf(nullptr);
    return textOf(core::readPemPublicKey(data, length, core::KeyObject::Prepared));
}
