// SPDX-License-Identifier: Apache-2.0
// The C interface: each function checks its arguments, gets the modulus from
// its input through the core, and writes the block or the key hash only when
// it has one.
#include "CInterface.h"

#include "KeyFile.h"
#include "NativePath.h"
#include "OpenSslOwners.h"
#include "OpenSslReady.h"
#include "PemReader.h"
#include "PublicKeyBlock.h"
#include "RsaKeyDer.h"
#include "Status.h"

#include "VarnelBuildDate.h"
#include "VarnelVersion.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
#include <openssl/core_names.h>
#endif

#include <cstring>
#include <new>

using namespace varnel;
using capi::guarded;
using capi::Output;
using capi::writeOf;

namespace {

static_assert(VARNEL_KEY_HASH_SIZE == layout::kKeyHashSize && VARNEL_KEY_BLOCK_SIZE == layout::kBlockSize,
              "the header's sizes are the core's");
// Every status of the core with its value in the header: one pair for each,
// so that a status added to either list without the other fails here.
constexpr struct {
    core::Status core;
    varnel_status c;
} kStatusValues[] = {
    {core::Status::Written, VARNEL_OK},
    {core::Status::NullArgument, VARNEL_ERR_NULL_ARGUMENT},
    {core::Status::CannotOpen, VARNEL_ERR_CANNOT_OPEN},
    {core::Status::NotRegularFile, VARNEL_ERR_NOT_REGULAR_FILE},
    {core::Status::TooLarge, VARNEL_ERR_TOO_LARGE},
    {core::Status::NoRsaKey, VARNEL_ERR_NO_RSA_KEY},
    {core::Status::Encrypted, VARNEL_ERR_ENCRYPTED},
    {core::Status::ModulusTooShort, VARNEL_ERR_MODULUS_TOO_SHORT},
    {core::Status::ModulusTooLong, VARNEL_ERR_MODULUS_TOO_LONG},
    {core::Status::OpenSslFailure, VARNEL_ERR_OPENSSL},
    {core::Status::NoMatch, VARNEL_ERR_NO_MATCH},
    {core::Status::Ambiguous, VARNEL_ERR_AMBIGUOUS},
    {core::Status::TokenFailure, VARNEL_ERR_TOKEN_FAILURE},
    {core::Status::BadUri, VARNEL_ERR_BAD_URI},
    {core::Status::Unsupported, VARNEL_ERR_UNSUPPORTED},
};

constexpr bool statusValuesAgree()
{
    std::size_t i = 0;
    for (const auto &pair : kStatusValues) {
        if (static_cast<std::size_t>(pair.core) != i || static_cast<std::size_t>(pair.c) != i)
            return false;
        ++i;
    }
    return i == core::kStatusCount;
}
static_assert(statusValuesAgree(), "the header's statuses are the core's, each with the core's value");

constexpr char kVersionText[] = VARNEL_VERSION_TEXT;
constexpr char kBuildDateText[] = VARNEL_BUILD_DATE_TEXT;

// Writes the output for modulus `n`, or says why there is none.
core::Status writeFor(const BIGNUM *n, Output output, unsigned char *out)
{
    core::Block block;
    const core::Status status = core::blockOf(n, block, core::Dividend::BitAlone);
    return writeOf(status, block, output, out);
}

// Writes the output for a modulus given as its big-endian bytes.
core::Status writeForModulus(core::ByteView modulus, Output output, unsigned char *out)
{
    core::Block block;
    const core::Status status = core::blockOfModulusBytes(modulus.data, modulus.size, block);
    return writeOf(status, block, output, out);
}

// The output for the first PUBLIC KEY block of a text, read by the core's
// reader, which takes what OpenSSL's PEM reader takes.
core::Status fromPemText(const void *text, std::size_t size, core::LineEnds lineEnds, Output output,
                         unsigned char *out)
{
    core::KeyBuffers buffers;
    const core::PemReading reading =
        core::readPublicKeyPem(static_cast<const unsigned char *>(text), size, lineEnds, buffers);
    if (reading.finding != core::PemFinding::Key)
        return core::statusOf(reading);
    return writeForModulus(reading.key.modulus, output, out);
}

// The rule for the bytes of an input: a null pointer is missing only where
// there are bytes to read. With a length of 0 nothing is read, and a null
// pointer is the empty input that any other is, as hosts hand one over (an
// empty std::vector's data(), malloc(0), an empty array through P/Invoke).
bool bytesMissing(const void *bytes, std::size_t length)
{
    return !bytes && length > 0;
}

core::Status fromUtf8Path(const char *path, Output output, unsigned char *out, capi::SystemReason &reason)
{
    if (!path || !out)
        return core::Status::NullArgument;
    core::NativePath name;
    if (!core::nativePathFromUtf8(path, name)) {
        reason = capi::invalidNameReason();
        return core::Status::CannotOpen;
    }
    return capi::fromFile(name, output, out, reason);
}

core::Status fromPem(const void *pem, std::size_t length, Output output, unsigned char *out)
{
    if (bytesMissing(pem, length) || !out)
        return core::Status::NullArgument;
    if (!core::openSslReady())
        return core::Status::OpenSslFailure;
    if (length == 0) // an empty input, whose pointer may be null
        return core::Status::NoRsaKey;
    return fromPemText(pem, length, core::LineEnds::AtLineFeed, output, out);
}

core::Status fromDer(const void *der, std::size_t length, Output output, unsigned char *out)
{
    if (bytesMissing(der, length) || !out)
        return core::Status::NullArgument;
    if (!core::openSslReady())
        return core::Status::OpenSslFailure;
    if (length == 0)
        return core::Status::NoRsaKey;
    // The structure tells its own length, which must be that of the bytes.
    core::KeyBuffers buffers;
    const core::RsaKeyDer key = core::readRsaKeyDer(static_cast<const unsigned char *>(der), length, buffers);
    if (key.finding != core::DerFinding::RsaKey || key.length != length)
        return core::Status::NoRsaKey;
    return writeForModulus(key.modulus, output, out);
}

core::Status fromModulus(const unsigned char *modulus, std::size_t length, Output output, unsigned char *out)
{
    if (bytesMissing(modulus, length) || !out)
        return core::Status::NullArgument;
    if (!core::openSslReady())
        return core::Status::OpenSslFailure;
    core::Block block;
    const core::Status status = core::blockOfModulusBytes(modulus, length, block);
    return writeOf(status, block, output, out);
}

core::Status fromPkey(const EVP_PKEY *key, Output output, unsigned char *out)
{
    if (!key || !out)
        return core::Status::NullArgument;
    if (!core::openSslReady())
        return core::Status::OpenSslFailure;
    const int type = EVP_PKEY_base_id(key);
    if (type != EVP_PKEY_RSA && type != EVP_PKEY_RSA_PSS)
        return core::Status::NoRsaKey;
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
    // Asked as a parameter, so that keys of any provider answer.
    BIGNUM *n = nullptr;
    // A key with a size holds a modulus: when that cannot be had, OpenSSL
    // failed (it copies the number out).
    if (!EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n))
        return EVP_PKEY_get_bits(key) > 0 ? core::Status::OpenSslFailure : core::Status::NoRsaKey;
    const BignumPtr owned(n);
    return writeFor(n, output, out);
#else
    const RSA *rsa = EVP_PKEY_get0_RSA(const_cast<EVP_PKEY *>(key));
    const BIGNUM *n = nullptr;
    if (rsa)
        RSA_get0_key(rsa, &n, nullptr, nullptr);
    return n ? writeFor(n, output, out) : core::Status::NoRsaKey;
#endif
}

} // namespace

core::Status capi::writeOf(core::Status status, const core::Block &block, Output output, unsigned char *out)
{
    if (status != core::Status::Written)
        return status;
    if (output == Output::Block) {
        std::memcpy(out, block.data(), block.size());
        return status;
    }
    core::KeyHash hash;
    if (!core::keyHashOfBlock(block, hash))
        return core::Status::OpenSslFailure;
    std::memcpy(out, hash.data(), hash.size());
    return status;
}

core::Status capi::fromFile(const core::NativePath &path, Output output, unsigned char *out, SystemReason &reason)
{
    // The file's bytes as they are, on every system, as the tool reads them:
    // the PEM reader takes CR LF lines itself, and a Ctrl-Z is no end of
    // file. (libVarnel reads text, as its hosts have always had it.)
    const core::KeyFileContent file = core::readKeyFile(path, core::FileMode::Binary);
    if (file.refusal != core::OpenRefusal::None) {
        reason = {file.error, file.windowsError};
        return core::statusOf(file.refusal);
    }
    // An empty file holds no key; its empty buffer has no address, which the
    // PEM reader would take for a null argument.
    if (file.bytes.empty())
        return core::Status::NoRsaKey;
    if (!core::openSslReady())
        return core::Status::OpenSslFailure;
    // A key file is read as a FILE stream gives its lines.
    return fromPemText(file.bytes.data(), file.bytes.size(), core::LineEnds::AtZeroByte, output, out);
}

extern "C" {

varnel_status varnel_key_hash_file(const char *path, unsigned char *hash)
{
    return capi::guardedFileCall(
        [&](capi::SystemReason &reason) { return fromUtf8Path(path, Output::KeyHash, hash, reason); });
}

varnel_status varnel_key_block_file(const char *path, unsigned char *block)
{
    return capi::guardedFileCall(
        [&](capi::SystemReason &reason) { return fromUtf8Path(path, Output::Block, block, reason); });
}

varnel_status varnel_key_hash_pem(const void *pem, size_t length, unsigned char *hash)
{
    return guarded([&] { return fromPem(pem, length, Output::KeyHash, hash); });
}

varnel_status varnel_key_block_pem(const void *pem, size_t length, unsigned char *block)
{
    return guarded([&] { return fromPem(pem, length, Output::Block, block); });
}

varnel_status varnel_key_hash_der(const void *der, size_t length, unsigned char *hash)
{
    return guarded([&] { return fromDer(der, length, Output::KeyHash, hash); });
}

varnel_status varnel_key_block_der(const void *der, size_t length, unsigned char *block)
{
    return guarded([&] { return fromDer(der, length, Output::Block, block); });
}

varnel_status varnel_key_hash_modulus(const unsigned char *modulus, size_t length, unsigned char *hash)
{
    return guarded([&] { return fromModulus(modulus, length, Output::KeyHash, hash); });
}

varnel_status varnel_key_block_modulus(const unsigned char *modulus, size_t length, unsigned char *block)
{
    return guarded([&] { return fromModulus(modulus, length, Output::Block, block); });
}

varnel_status varnel_key_hash_pkey(const struct evp_pkey_st *key, unsigned char *hash)
{
    return guarded([&] { return fromPkey(key, Output::KeyHash, hash); });
}

varnel_status varnel_key_block_pkey(const struct evp_pkey_st *key, unsigned char *block)
{
    return guarded([&] { return fromPkey(key, Output::Block, block); });
}

const char *varnel_version(void)
{
    return kVersionText;
}

const char *varnel_build_date(void)
{
    return kBuildDateText;
}

int varnel_version_number(void)
{
    return VARNEL_VERSION_NUMBER;
}

const char *varnel_status_text(varnel_status status)
{
    const auto index = static_cast<std::size_t>(status);
    if (status < VARNEL_OK || index >= core::kStatusCount)
        return "unknown status";
    return core::kStatusTable[index].text;
}

} // extern "C"
