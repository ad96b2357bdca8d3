// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TESTS_TEST_DATA_H
#define VARNEL_TESTS_TEST_DATA_H

// The test keys and the key hashes that compute_expected.py worked out for
// them, apart from the library.

#include "OpenSslOwners.h"

#include <QtCore/QString>

#include <string>
#include <vector>

namespace testdata {

// Path of a file under tests/data/keys, or of another file under tests/data
// or the repository when `name` has a folder ("examples/...").
std::string keyPath(const std::string &name);

std::string readFile(const std::string &path);

// `text` with each LF replaced by `lineEnd` ("\r\n", say).
std::string withLineEnds(const std::string &text, const std::string &lineEnd);

// The text form of 16 zero bytes, which the key sources give for a key they
// cannot read or hash.
QString zeroText();

// The one line that the library prints: for a modulus whose Np does not fit.
inline const std::string kNpMessage = "Error: Np does not fit into the header field\n";

struct ExpectedKey {
    std::string file;      // as written in expected.txt
    std::string expected;  // 32 hex digits, or "refused:<why>"
    bool hashable() const { return expected.rfind("refused:", 0) != 0; }
};

struct ExpectedModulus {
    std::string modulusHex;
    std::string npHex;
    std::string expected;  // 32 hex digits, or "refused:np-too-large" / "refused:modulus-too-long"
    std::size_t modulusBytes() const { return (modulusHex.size() + 1) / 2; }
    bool hashable() const { return expected.rfind("refused:", 0) != 0; }
};

const std::vector<ExpectedKey> &expectedKeys();
const std::vector<ExpectedModulus> &expectedModuli();

// The expected hash of one key file; fails the test if it is not listed.
std::string expectedHashOf(const std::string &file);

// The expected hash of an input of the tool's reader ("input" lines, a path
// from the repository's root such as "tests/data/reader/x.der"); fails the
// test if it is not listed.
std::string expectedHashOfInput(const std::string &file);

varnel::BignumPtr bignumFromHex(const std::string &hex);
std::string hexOf(const BIGNUM *bn);

// An RSA key object with the given modulus and public exponent.
varnel::RsaPtr rsaWithModulus(const std::string &modulusHex, unsigned long exponent = 65537);

std::string hexOf(const unsigned char *bytes, std::size_t size);

} // namespace testdata

#endif
