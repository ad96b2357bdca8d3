// SPDX-License-Identifier: Apache-2.0
#include "hashing/KeyHasher.h"

#include "reading/UnreadForms.h"
#include "system/FileNames.h"
#include "system/InputFile.h"
#include "system/ReadFailure.h"

#include <vector>

namespace varnel {
namespace {

// Larger inputs are not key files; refusing them bounds the memory used.
constexpr std::size_t kMaxInputSize = core::kMaxKeyFileSize;

KeyHashOutcome failedKey(core::Status status, std::string why)
{
    KeyHashOutcome outcome;
    outcome.status = status;
    outcome.failure = std::move(why);
    return outcome;
}

InputOutcome failedInput(core::Status status, std::string why)
{
    InputOutcome outcome;
    outcome.status = status;
    outcome.failure = std::move(why);
    return outcome;
}

std::string modulusRange()
{
    return "keys of " + std::to_string(layout::kShortestModulusBits) + " to "
           + std::to_string(layout::kLongestModulusBits) + " bits work";
}

// The bound as it is, for the one modulus of 2021 bits without a key hash:
// N = 2^2020, whose Np needs 161 bits.
std::string exactModulusRange()
{
    const std::string above = "2^" + std::to_string(layout::kModulusLowerBoundExponent);
    const std::string below = "2^" + std::to_string(layout::kModulusUpperBoundExponent);
    return "moduli above " + above + " and below " + below + " work: every odd modulus of "
           + std::to_string(layout::kShortestModulusBits) + " to "
           + std::to_string(layout::kLongestModulusBits) + " bits";
}

std::string bitsOf(std::size_t bits)
{
    return std::to_string(bits) + (bits == 1 ? " bit" : " bits");
}

// Why the core gave no block for a modulus of `bits` bits, in plain words.
std::string modulusProblem(core::Status status, std::size_t bits)
{
    if (bits == 0)
        return "the RSA key has no modulus";
    switch (status) {
    case core::Status::ModulusTooLong:
        return "modulus of " + bitsOf(bits) + " is too long for the key hash (" + modulusRange() + ")";
    case core::Status::ModulusTooShort:
        // The one modulus of 2021 bits that is not above 2^2020 is 2^2020.
        if (bits == layout::kShortestModulusBits)
            return "modulus 2^" + std::to_string(layout::kModulusLowerBoundExponent)
                   + " is too short for the key hash (" + exactModulusRange() + ")";
        return "modulus of " + bitsOf(bits) + " is too short for the key hash (" + modulusRange() + ")";
    default:
        return "the key hash could not be computed";
    }
}

// The number of bits of a big-endian number.
std::size_t bitsOfBytes(core::ByteView bytes)
{
    while (bytes.size > 0 && *bytes.data == 0) {
        ++bytes.data;
        --bytes.size;
    }
    if (bytes.size == 0)
        return 0;
    std::size_t bits = 8 * (bytes.size - 1);
    for (unsigned first = *bytes.data; first != 0; first >>= 1)
        ++bits;
    return bits;
}

InputOutcome noKey(const KeyReadResult &read, const std::string &file)
{
    switch (read.outcome) {
    case KeyReadOutcome::EncryptedPrivateKey:
        return failedInput(core::Status::Encrypted,
                           "encrypted private key: give the public key or an unencrypted key");
    case KeyReadOutcome::NoRsaKey:
    case KeyReadOutcome::RsaKey:
        break;
    }
    if (!read.otherKeyKind.empty())
        return failedInput(core::Status::NoRsaKey, "no RSA key in it (its key is of type " + read.otherKeyKind + ")");
    return failedInput(core::Status::NoRsaKey, unreadFormMessage(read.form, file));
}

// `file` names the input in failures; empty for standard input.
InputOutcome hashInput(const unsigned char *data, std::size_t size, bool all, const std::string &file,
                       ReadBuffers &buffers)
{
    // Without `all`, a second key is looked for only to tell that there is one.
    KeyReadResult read = readRsaKeys(data, size, all ? static_cast<std::size_t>(-1) : 2, buffers);
    if (read.outcome != KeyReadOutcome::RsaKey || read.keys.empty())
        return noKey(read, file);

    InputOutcome outcome;
    const std::size_t count = all ? read.keys.size() : 1;
    outcome.moreKeys = read.keys.size() > count;
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<unsigned char> &modulus = read.keys[i].modulus;
        outcome.keys.push_back(hashModulus({modulus.data(), modulus.size()}));
        outcome.keys.back().subject = std::move(read.keys[i].subject);
    }
    outcome.libraryWarning = std::move(read.libraryDisagrees);
    return outcome;
}

} // namespace

KeyHashOutcome hashModulus(core::ByteView modulus)
{
    KeyHashOutcome outcome;
    const core::Status status = core::blockOfModulusBytes(modulus.data, modulus.size, outcome.block);
    if (status != core::Status::Written) {
        outcome.block = core::Block{};
        return failedKey(status, modulusProblem(status, bitsOfBytes(modulus)));
    }
    if (!core::keyHashOfBlock(outcome.block, outcome.hash))
        return failedKey(core::Status::OpenSslFailure, "the key hash could not be computed");
    outcome.text = hexDigits(outcome.hash.data(), outcome.hash.size());
    return outcome;
}

InputOutcome hashKeys(const unsigned char *data, std::size_t size, bool all, ReadBuffers &buffers)
{
    return hashInput(data, size, all, std::string(), buffers);
}

InputOutcome hashKeys(const unsigned char *data, std::size_t size, bool all)
{
    ReadBuffers buffers;
    return hashKeys(data, size, all, buffers);
}

InputOutcome hashKeyFile(const FileName &name, bool all, ReadBuffers &buffers)
{
    std::vector<unsigned char> bytes;
    const ReadFailure failure = readInput(name, kMaxInputSize, bytes);
    if (failure)
        return failedInput(core::statusOf(failure.refusal), failureText(failure, kMaxInputSize, "key file"));
    return hashInput(bytes.data(), bytes.size(), all, name == kStandardInputName ? std::string() : nameBytes(name),
                     buffers);
}

InputOutcome hashKeyFile(const FileName &name, bool all)
{
    ReadBuffers buffers;
    return hashKeyFile(name, all, buffers);
}

} // namespace varnel
