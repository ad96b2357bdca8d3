// SPDX-License-Identifier: Apache-2.0
#include "KeyHasher.h"

#include "FileNames.h"
#include "KeyReader.h"
#include "NameEscaping.h"
#include "SuggestedCommands.h"

#include <Converter.h>

#include <openssl/sha.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace varnel {
namespace {

// Larger inputs are not key files; refusing them bounds the memory used.
constexpr std::size_t kMaxInputSize = 16u << 20;

KeyHashOutcome failedKey(std::string why)
{
    KeyHashOutcome outcome;
    outcome.failure = std::move(why);
    return outcome;
}

InputOutcome failedInput(std::string why)
{
    InputOutcome outcome;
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

std::string bitsOf(int bits)
{
    return std::to_string(bits) + (bits == 1 ? " bit" : " bits");
}

// Checks beforehand what the library would refuse, so that its message for
// a short modulus never reaches standard output.
std::string modulusProblem(const BIGNUM *n)
{
    if (!n || BN_is_zero(n))
        return "the RSA key has no modulus";
    const int bits = BN_num_bits(n);
    if (bits > layout::kLongestModulusBits)
        return "modulus of " + bitsOf(bits) + " is too long for the key hash (" + modulusRange() + ")";
    // Np = floor(2^2180 / N) fits its 160 bits exactly when N > 2^2020.
    if (bits < layout::kShortestModulusBits)
        return "modulus of " + bitsOf(bits) + " is too short for the key hash (" + modulusRange() + ")";
    if (bits == layout::kShortestModulusBits && BN_is_bit_set(n, layout::kModulusLowerBoundExponent)) {
        // The one modulus of 2021 bits that is not above 2^2020 is 2^2020.
        bool powerOfTwo = true;
        for (int i = 0; i < layout::kModulusLowerBoundExponent && powerOfTwo; ++i)
            powerOfTwo = !BN_is_bit_set(n, i);
        if (powerOfTwo)
            return "modulus 2^" + std::to_string(layout::kModulusLowerBoundExponent)
                   + " is too short for the key hash (" + exactModulusRange() + ")";
    }
    return {};
}

// The public key block of modulus `n`, which has a key hash.
bool fillBlock(const BIGNUM *n, std::array<unsigned char, layout::kBlockSize> &block)
{
    const BignumPtr np(BN_new());
    if (!np)
        return false;
    KeyHashHelper::calculate_np(np.get(), n);
    const int npBytes = BN_num_bytes(np.get());
    if (BN_is_zero(np.get()) || npBytes > layout::kNpFieldSize)
        return false;
    block.fill(0);
    BN_bn2bin(n, block.data());
    BN_bn2bin(np.get(), block.data() + layout::kBlockSize - npBytes);
    return true;
}

KeyHashOutcome hashRsaKey(RSA *key)
{
    const BIGNUM *n = nullptr;
    RSA_get0_key(key, &n, nullptr, nullptr);
    const std::string problem = modulusProblem(n);
    if (!problem.empty())
        return failedKey(problem);

    KeyHashOutcome outcome;
    unsigned char *buffer = outcome.hash.data();
    if (KeyHashHelper::GeneratePublicKeyHashFromPublicKey(key, buffer) != KeyHashHelper::KeyHashWritten)
        return failedKey("the key hash could not be computed");

    // The block is ours; its digest must begin with the library's key hash.
    unsigned char digest[SHA256_DIGEST_LENGTH];
    if (!fillBlock(n, outcome.block)
        || !KeyHashHelper::simpleSHA256(outcome.block.data(), layout::kBlockSize, digest)
        || std::memcmp(digest, outcome.hash.data(), outcome.hash.size()) != 0)
        return failedKey("the public key block could not be computed");

    outcome.text = Converter::convertByteArrayToHexString(buffer, KeyHashHelper::KeyHashSize,
                                                          true, true, false);
    return outcome;
}

std::string noKeyMessage(const KeyReadResult &read, const std::string &file)
{
    switch (read.outcome) {
    case KeyReadOutcome::EncryptedPrivateKey:
        return "encrypted private key: give the public key or an unencrypted key";
    case KeyReadOutcome::NoRsaKey:
    case KeyReadOutcome::RsaKey:
        break;
    }
    if (!read.otherKeyKind.empty())
        return "no RSA key in it (its key is of type " + read.otherKeyKind + ")";
    return unreadFormMessage(read.form, file);
}

// A descriptor closed when its owner goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0) {
#if defined(_WIN32)
            ::_close(fd_);
#else
            ::close(fd_);
#endif
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Opens a key file for reading without blocking on what is not a regular
// file (a FIFO without a writer, a device) and without passing it to
// child processes.
int openForReading(const QString &name)
{
#if defined(_WIN32)
    return ::_wopen(reinterpret_cast<const wchar_t *>(name.utf16()), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    return ::open(nameBytes(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
#endif
}

bool isDirectory(const QString &name)
{
#if defined(_WIN32)
    struct _stat64 status;
    return ::_wstat64(reinterpret_cast<const wchar_t *>(name.utf16()), &status) == 0
           && (status.st_mode & S_IFMT) == S_IFDIR;
#else
    struct stat status;
    return ::stat(nameBytes(name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

std::string readAll(int fd, std::size_t limit, const std::string &tooLarge, std::vector<unsigned char> &bytes)
{
    unsigned char chunk[16384];
    for (;;) {
#if defined(_WIN32)
        const int got = ::_read(fd, chunk, sizeof chunk);
#else
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
#endif
        if (got == 0)
            return {};
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::string("cannot be read: ") + std::strerror(errno);
        }
        if (bytes.size() + static_cast<std::size_t>(got) > limit)
            return tooLarge;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

// `file` names the input in failures; empty for standard input.
InputOutcome hashInput(const unsigned char *data, std::size_t size, bool all, const std::string &file)
{
    // Without `all`, a second key is looked for only to tell that there is one.
    KeyReadResult read = readRsaKeys(data, size, all ? static_cast<std::size_t>(-1) : 2);
    if (read.outcome != KeyReadOutcome::RsaKey || read.keys.empty())
        return failedInput(noKeyMessage(read, file));

    InputOutcome outcome;
    const std::size_t count = all ? read.keys.size() : 1;
    outcome.moreKeys = read.keys.size() > count;
    for (std::size_t i = 0; i < count; ++i) {
        outcome.keys.push_back(hashRsaKey(read.keys[i].key.get()));
        outcome.keys.back().subject = std::move(read.keys[i].subject);
    }
    outcome.libraryWarning = std::move(read.libraryDisagrees);
    return outcome;
}

} // namespace

InputOutcome hashKeys(const unsigned char *data, std::size_t size, bool all)
{
    return hashInput(data, size, all, std::string());
}

KeyHashOutcome hashKey(const unsigned char *data, std::size_t size)
{
    InputOutcome outcome = hashKeys(data, size, false);
    if (!outcome.failure.empty())
        return failedKey(outcome.failure);
    return std::move(outcome.keys.front());
}

std::string readInput(const QString &name, std::size_t limit, const std::string &tooLarge,
                      std::vector<unsigned char> &bytes)
{
    if (name == QLatin1String("-")) {
#if defined(_WIN32)
        ::_setmode(0, _O_BINARY);
#endif
        return readAll(0, limit, tooLarge, bytes);
    }

    const Descriptor file(openForReading(name));
    if (file.get() < 0) {
        const std::string why = std::strerror(errno);
        // Windows opens no directory; say what it is, as on other systems.
        if (isDirectory(name))
            return "is a directory";
        return "cannot be opened: " + why;
    }
#if defined(_WIN32)
    struct _stat64 status;
    const int statted = ::_fstat64(file.get(), &status);
#else
    struct stat status;
    const int statted = ::fstat(file.get(), &status);
#endif
    if (statted != 0)
        return std::string("cannot be read: ") + std::strerror(errno);
    if ((status.st_mode & S_IFMT) == S_IFDIR)
        return "is a directory";
    if ((status.st_mode & S_IFMT) != S_IFREG)
        return "not a regular file";
    if (static_cast<unsigned long long>(status.st_size) > limit)
        return tooLarge;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    return readAll(file.get(), limit, tooLarge, bytes);
}

InputOutcome hashKeyFile(const QString &name, bool all)
{
    std::vector<unsigned char> bytes;
    const std::string problem = readInput(name, kMaxInputSize, "larger than 16 MiB, which no key file is", bytes);
    if (!problem.empty())
        return failedInput(problem);
    return hashInput(bytes.data(), bytes.size(), all, name == QLatin1String("-") ? std::string() : nameBytes(name));
}

} // namespace varnel
