// SPDX-License-Identifier: Apache-2.0
// Holds the core's PEM reader and DER walk (PemReader.h, RsaKeyDer.h) equal
// to OpenSSL's readers on any bytes:
//   - the bytes as text in memory (AtLineFeed) against PEM_read_bio_RSA_PUBKEY
//     on a memory stream, and as a key file's bytes (AtZeroByte) against it on
//     a stream that gives lines as a FILE does (core::readPemPublicKey...);
//   - the bytes as DER against d2i_RSA_PUBKEY: a key or none, the same count
//     of bytes taken;
//   - the bytes as the DER of a PUBLIC KEY block, in base64 lines of 64, against
//     PEM_read_bio_RSA_PUBKEY, so that every DER the fuzzer makes goes through
//     both PEM readers too.
// Each must give the same status (a key, no key, encrypted) and, for a key,
// the same modulus. A difference aborts with what differed on standard error.

#include "ByteStream.h"
#include "OpenSslOwners.h"
#include "PemPublicKey.h"
#include "PemReader.h"
#include "RsaKeyDer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace varnel;

[[noreturn]] void differ(const char *what, const std::string &detail)
{
    std::fprintf(stderr, "the readers differ (%s): %s\n", what, detail.c_str());
    std::abort();
}

const char *statusName(core::Status status)
{
    return core::statusInfo(status).code;
}

bool sameModulus(const RSA *rsa, core::ByteView modulus)
{
    const BIGNUM *n = nullptr;
    RSA_get0_key(rsa, &n, nullptr, nullptr);
    const BignumPtr ours(BN_bin2bn(modulus.data, static_cast<int>(modulus.size), nullptr));
    return n && ours && BN_cmp(n, ours.get()) == 0;
}

void comparePem(const char *what, const unsigned char *data, std::size_t size, core::LineEnds lineEnds)
{
    const core::PemRead theirs = lineEnds == core::LineEnds::AtLineFeed
                                     ? core::readPemPublicKey(data, size, core::KeyObject::ReadersOwn)
                                     : core::readPemPublicKeyAsFileStream(data, size, core::KeyObject::ReadersOwn);
    ERR_clear_error();
    if (theirs.status == core::Status::OpenSslFailure)
        return;  // OpenSSL could not make its stream
    core::KeyBuffers buffers;
    const core::PemReading ours = core::readPublicKeyPem(data, size, lineEnds, buffers);
    const core::Status status = core::statusOf(ours);
    if (status != theirs.status)
        differ(what, std::string("OpenSSL's reader gives ") + statusName(theirs.status) + ", the core's "
                         + statusName(status));
    if (status == core::Status::Written && !sameModulus(theirs.key.get(), ours.key.modulus))
        differ(what, "another modulus");
}

void compareDer(const unsigned char *data, std::size_t size)
{
    const unsigned char *p = data;
    const RsaPtr theirs(d2i_RSA_PUBKEY(nullptr, &p, static_cast<long>(size)));
    ERR_clear_error();
    core::KeyBuffers buffers;
    const core::RsaKeyDer ours = core::readRsaKeyDer(data, size, buffers);
    const bool key = ours.finding == core::DerFinding::RsaKey;
    if (key != static_cast<bool>(theirs))
        differ("DER", theirs ? "only OpenSSL reads a key" : "only the core reads a key");
    if (!key)
        return;
    if (ours.length != static_cast<std::size_t>(p - data))
        differ("DER", "the structure takes " + std::to_string(p - data) + " bytes for OpenSSL, "
                          + std::to_string(ours.length) + " for the core");
    if (!sameModulus(theirs.get(), ours.modulus))
        differ("DER", "another modulus");
}

// The bytes as the DER of a PUBLIC KEY block.
std::string asPublicKeyBlock(const unsigned char *data, std::size_t size)
{
    std::string text = "-----BEGIN PUBLIC KEY-----\n";
    for (std::size_t at = 0; at < size; at += 48) {
        const std::size_t count = size - at < 48 ? size - at : 48;
        unsigned char line[65];
        const int written = EVP_EncodeBlock(line, data + at, static_cast<int>(count));
        text.append(reinterpret_cast<const char *>(line), static_cast<std::size_t>(written));
        text += '\n';
    }
    return text + "-----END PUBLIC KEY-----\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    comparePem("text", data, size, core::LineEnds::AtLineFeed);
    comparePem("key file", data, size, core::LineEnds::AtZeroByte);
    compareDer(data, size);
    const std::string block = asPublicKeyBlock(data, size);
    comparePem("DER in a block", reinterpret_cast<const unsigned char *>(block.data()), block.size(),
               core::LineEnds::AtLineFeed);
    return 0;
}
