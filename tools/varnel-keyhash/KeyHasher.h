#ifndef VARNEL_KEYHASH_KEY_HASHER_H
#define VARNEL_KEYHASH_KEY_HASHER_H

#include <QtCore/QString>

#include <array>
#include <cstddef>
#include <string>

namespace varnel {

// The moduli that have a key hash: Np = floor(2^2180 / N) must fit 160 bits
// and N its 256-byte field.
constexpr int kShortestModulusBits = 2021;
constexpr int kLongestModulusBits = 2048;

struct KeyHashOutcome {
    // Empty when the key was hashed; otherwise why not, in plain words.
    std::string failure;
    std::array<unsigned char, 16> hash{};
    // The library's text form of `hash`.
    QString text;
};

// The key hash of the first RSA key in `data` (any form readRsaKey reads).
KeyHashOutcome hashKey(const unsigned char *data, std::size_t size);

// The same for a file; "-" is standard input.
KeyHashOutcome hashKeyFile(const std::string &name);

} // namespace varnel

#endif
