#include "KeyHasher.h"

#include "KeyReader.h"

#include <Converter.h>
#include <KeyHashHelper.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace varnel {
namespace {

// Larger inputs are not key files; refusing them bounds the memory used.
constexpr std::size_t kMaxInputSize = 16u << 20;

KeyHashOutcome failed(std::string why)
{
    KeyHashOutcome outcome;
    outcome.failure = std::move(why);
    return outcome;
}

std::string modulusRange()
{
    return "keys of " + std::to_string(kShortestModulusBits) + " to "
           + std::to_string(kLongestModulusBits) + " bits work";
}

// Checks beforehand what the library would refuse, so that its message for
// a short modulus never reaches standard output.
std::string modulusProblem(const RSA *key)
{
    const BIGNUM *n = nullptr;
    RSA_get0_key(key, &n, nullptr, nullptr);
    if (!n || BN_is_zero(n))
        return "the RSA key has no modulus";
    const int bits = BN_num_bits(n);
    if (bits > kLongestModulusBits)
        return "modulus of " + std::to_string(bits) + " bits is too long for the key hash ("
               + modulusRange() + ")";
    // Np = floor(2^2180 / N) fits its 160 bits exactly when N > 2^2020.
    const BignumPtr bound(BN_new());
    if (!bound || !BN_set_bit(bound.get(), kShortestModulusBits - 1))
        return "out of memory";
    if (BN_cmp(n, bound.get()) <= 0)
        return "modulus of " + std::to_string(bits) + " bits is too short for the key hash ("
               + modulusRange() + ")";
    return {};
}

} // namespace

KeyHashOutcome hashKey(const unsigned char *data, std::size_t size)
{
    KeyReadResult read = readRsaKey(data, size);
    switch (read.outcome) {
    case KeyReadOutcome::EncryptedPrivateKey:
        return failed("encrypted private key: give the public key or an unencrypted key");
    case KeyReadOutcome::NoRsaKey:
        if (!read.otherKeyKind.empty())
            return failed("no RSA key in it (its key is of type " + read.otherKeyKind + ")");
        return failed("no RSA key in it");
    case KeyReadOutcome::RsaKey:
        break;
    }

    const std::string problem = modulusProblem(read.key.get());
    if (!problem.empty())
        return failed(problem);

    KeyHashOutcome outcome;
    unsigned char *buffer = outcome.hash.data();
    if (KeyHashHelper::GeneratePublicKeyHashFromPublicKey(read.key.get(), buffer)
        != KeyHashHelper::KeyHashWritten)
        return failed("the key hash could not be computed");
    outcome.text = Converter::convertByteArrayToHexString(buffer, KeyHashHelper::KeyHashSize,
                                                          true, true, false);
    return outcome;
}

KeyHashOutcome hashKeyFile(const std::string &name)
{
    FilePtr owned;
    std::FILE *in = stdin;
    if (name == "-") {
#if defined(_WIN32)
        _setmode(_fileno(stdin), _O_BINARY);
#endif
    } else {
        owned.reset(std::fopen(name.c_str(), "rb"));
        if (!owned)
            return failed(std::string("cannot be opened: ") + std::strerror(errno));
        in = owned.get();
    }

    std::vector<unsigned char> bytes;
    unsigned char chunk[8192];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        if (bytes.size() + got > kMaxInputSize)
            return failed("larger than 16 MiB, which no key file is");
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (std::ferror(in))
        return failed(std::string("cannot be read: ") + std::strerror(errno));
    return hashKey(bytes.data(), bytes.size());
}

} // namespace varnel
