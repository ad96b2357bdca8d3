// SPDX-License-Identifier: Apache-2.0
// The key reader and hasher of varnel-keyhash: which inputs give which key,
// the public key block, the failures that name an input, and how files are
// opened.

#include "PemLines.h"
#include "TestData.h"

#if !defined(_WIN32)
#include "Process.h"
#endif

#include "hashing/KeyHasher.h"
#include "output/JsonLines.h"
#include "system/FileNames.h"

#include <KeyHashHelper.h>
#include <varnel.h>

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using testdata::PemLines;
using testdata::operator+;

const char kRange[] = " (keys of 2021 to 2048 bits work)";

// The tool's name of a file that Qt names: its bytes on POSIX systems, its
// UTF-16 on Windows.
varnel::FileName nameOf(const QString &path)
{
#if defined(_WIN32)
    return path.toStdWString();
#else
    return path.toUtf8().toStdString();
#endif
}

varnel::FileName pathOf(const std::string &name)
{
    return varnel::nameFromBytes(testdata::keyPath(name));
}

varnel::InputOutcome hashBytes(const std::string &bytes, bool all = false)
{
    return varnel::hashKeys(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), all);
}

std::string hashOrFailure(const varnel::InputOutcome &outcome)
{
    if (!outcome.failure.empty())
        return "input: " + outcome.failure;
    if (outcome.keys.empty())
        return "no keys";
    const varnel::KeyHashOutcome &key = outcome.keys.front();
    if (!key.failure.empty())
        return "key: " + key.failure;
    return key.text;
}

} // namespace

TEST(ToolReader, EveryFormOfAKeyGivesItsIndependentHash)
{
    const std::string rsa2048 = testdata::expectedHashOf("rsa2048.pem");
    const struct {
        const char *file;
        std::string expected;
    } cases[] = {
        {"rsa2048.pem", rsa2048},
        {"rsa2048.der", rsa2048},
        {"rsa2048-pkcs1.pem", rsa2048},
        {"rsa2048-pkcs1.der", rsa2048},
        {"rsa2048-private.pem", rsa2048},
        {"rsa2048-private.der", rsa2048},
        {"rsa2048-private-traditional.pem", rsa2048},
        {"rsa2048-cert.pem", rsa2048},
        {"rsa2048-cert.der", rsa2048},
        {"rsa2021.pem", testdata::expectedHashOf("rsa2021.pem")},
        // Certificate requests.
        {"tests/data/reader/rsa2048-csr.pem", rsa2048},
        {"tests/data/reader/rsa2048-csr.der", rsa2048},
        // DER whose bytes hold the text of a PEM line.
        {"tests/data/reader/cert-begin-in-subject.der", rsa2048},
        {"tests/data/reader/begin-in-modulus.der", testdata::expectedHashOfInput("tests/data/reader/begin-in-modulus.der")},
        // A block that PEM readers reject, before the key.
        {"tests/data/reader/pgp-block-then-key.pem", rsa2048},
        {"tests/data/reader/mismatched-end-then-key.pem", rsa2048},
        {"tests/data/reader/no-end-then-key.pem", rsa2048},
        // PKCS #8 of the RSA-PSS algorithm.
        {"tests/data/reader/rsa-pss-2048-private.pem",
         testdata::expectedHashOfInput("tests/data/reader/rsa-pss-2048-private.pem")},
        // PKCS #7 certificate bundles: the first certificate's key.
        {"tests/data/reader/certificates.p7b", rsa2048},
        {"tests/data/reader/certificates-der.p7b", rsa2048},
        {"tests/data/reader/certificates-p7-as-certificate.pem", rsa2048},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(hashOrFailure(varnel::hashKeyFile(pathOf(c.file), false)), c.expected);
    }
}

TEST(ToolReader, FailuresSayWhatTheInputIs)
{
    const std::string noRsaKey = "input: no RSA key in it";
    // The suggested commands name the file as it was given.
    [[maybe_unused]] const auto reader = [](const char *name) {
        return testdata::keyPath(std::string("tests/data/reader/") + name);
    };
    const std::string encrypted = "input: encrypted private key: give the public key or an unencrypted key";
    const struct {
        const char *file;
        std::string expected;
    } cases[] = {
        // Two INTEGERs that are no RSA public key.
        {"tests/data/reader/dh-params.der", noRsaKey},
        {"tests/data/reader/ecdsa-signature.der", noRsaKey},
        // Encryption headers on a public key block: unreadable, not asked about.
        {"tests/data/reader/encrypted-headers-public.pem", noRsaKey},
        {"rsa2048-encrypted.pem", encrypted},
        {"rsa2048-encrypted-traditional.pem", encrypted},
        {"ec-p256.pem", "input: no RSA key in it (its key is of type EC)"},
        {"ec-p256-private.pem", "input: no RSA key in it (its key is of type EC)"},
        {"tests/data/reader/ec-p256-sec1.pem", "input: no RSA key in it (it is an EC private key)"},
        {"tests/data/reader/ec-p256-sec1.der", "input: no RSA key in it (it is an EC private key)"},
#if defined(_WIN32)
        // On Windows the commands say FILE, and the message which file it is.
        {"tests/data/reader/rsa2048.p12",
         "input: a PKCS #12 file, which is not read; its certificate is: "
         "openssl pkcs12 -in FILE -nokeys -clcerts | varnel-keyhash (FILE: this file)"},
        {"tests/data/reader/openssh-private",
         "input: an OpenSSH private key, which is not read; its public key in PKCS #8 form is: "
         "ssh-keygen -e -m PKCS8 -f FILE | varnel-keyhash (FILE: this file)"},
        {"tests/data/reader/openssh-public.pub",
         "input: an OpenSSH public key, which is not read; its public key in PKCS #8 form is: "
         "ssh-keygen -e -m PKCS8 -f FILE | varnel-keyhash (FILE: this file)"},
        {"tests/data/reader/ssh2-public.pub",
         "input: an SSH2 public key, which is not read; ssh-keygen -i -m RFC4716 -f FILE writes it in OpenSSH "
         "form, and ssh-keygen -e -m PKCS8 -f with that file then in a form this tool reads (FILE: this file)"},
#else
        {"tests/data/reader/rsa2048.p12",
         "input: a PKCS #12 file, which is not read; its certificate is: "
         "openssl pkcs12 -in " + reader("rsa2048.p12") + " -nokeys -clcerts | varnel-keyhash"},
        {"tests/data/reader/openssh-private",
         "input: an OpenSSH private key, which is not read; its public key is: "
         "ssh-keygen -e -m PKCS8 -f " + reader("openssh-private") + " | varnel-keyhash"},
        {"tests/data/reader/openssh-public.pub",
         "input: an OpenSSH public key, which is not read; in PKCS #8 form it is: "
         "ssh-keygen -e -m PKCS8 -f " + reader("openssh-public.pub") + " | varnel-keyhash"},
        {"tests/data/reader/ssh2-public.pub",
         "input: an SSH2 public key, which is not read; in PKCS #8 form it is: "
         "ssh-keygen -i -m RFC4716 -f " + reader("ssh2-public.pub")
             + " | ssh-keygen -e -m PKCS8 -f /dev/stdin | varnel-keyhash"},
#endif
        // Moduli without a key hash: the bound as it is.
        {"tests/data/reader/modulus-2020th-power-of-2.pem",
         "key: modulus 2^2020 is too short for the key hash (moduli above 2^2020 and below 2^2048 work: "
         "every odd modulus of 2021 to 2048 bits)"},
        {"tests/data/reader/modulus-1.pem", std::string("key: modulus of 1 bit is too short for the key hash") + kRange},
        {"rsa2020.pem", std::string("key: modulus of 2020 bits is too short for the key hash") + kRange},
        {"rsa3072.pem", std::string("key: modulus of 3072 bits is too long for the key hash") + kRange},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(hashOrFailure(varnel::hashKeyFile(pathOf(c.file), false)), c.expected);
    }
    // The independent computation agrees that these moduli have no key hash.
    EXPECT_EQ(testdata::expectedHashOfInput("tests/data/reader/modulus-2020th-power-of-2.pem"), "refused:np-too-large");
    EXPECT_EQ(testdata::expectedHashOfInput("tests/data/reader/modulus-1.pem"), "refused:np-too-large");
}

// Unlabelled, two INTEGERs are an RSA public key only when they look like
// one: odd n, odd e above 1 and below n. Labelled ones are taken as they are.
TEST(ToolReader, BareRsaPublicKeysMustLookLikeOne)
{
    const auto modulus = std::find_if(testdata::expectedModuli().begin(), testdata::expectedModuli().end(),
                                      [](const testdata::ExpectedModulus &m) {
                                          return m.hashable() && m.modulusBytes() == 256;
                                      });
    ASSERT_NE(modulus, testdata::expectedModuli().end());
    const varnel::BignumPtr n = testdata::bignumFromHex(modulus->modulusHex);
    const auto derOf = [&n](const std::function<bool(BIGNUM *)> &makeExponent) {
        varnel::RsaPtr rsa(RSA_new());
        varnel::BignumPtr nCopy(BN_dup(n.get()));
        varnel::BignumPtr e(BN_new());
        if (!rsa || !nCopy || !e || !makeExponent(e.get()) || !RSA_set0_key(rsa.get(), nCopy.get(), e.get(), nullptr))
            throw std::runtime_error("cannot make an RSA key");
        (void)nCopy.release();
        (void)e.release();
        unsigned char *der = nullptr;
        const int length = i2d_RSAPublicKey(rsa.get(), &der);
        const varnel::OpenSslMemPtr<unsigned char> owned(der);
        return std::string(reinterpret_cast<const char *>(der), length > 0 ? static_cast<std::size_t>(length) : 0);
    };
    const std::string noKey = "input: no RSA key in it";
    const struct {
        const char *what;
        std::function<bool(BIGNUM *)> exponent;
        std::string unlabelled;
    } cases[] = {
        {"e = 65537", [](BIGNUM *e) { return BN_set_word(e, 65537) == 1; }, modulus->expected},
        {"e = n - 2", [&n](BIGNUM *e) { return BN_copy(e, n.get()) && BN_sub_word(e, 2); }, modulus->expected},
        {"e = n", [&n](BIGNUM *e) { return BN_copy(e, n.get()) != nullptr; }, noKey},
        {"e = n + 2", [&n](BIGNUM *e) { return BN_copy(e, n.get()) && BN_add_word(e, 2); }, noKey},
        {"e even", [](BIGNUM *e) { return BN_set_word(e, 65536) == 1; }, noKey},
        {"e = 1", [](BIGNUM *e) { return BN_set_word(e, 1) == 1; }, noKey},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string der = derOf(c.exponent);
        EXPECT_EQ(hashOrFailure(hashBytes(der)), c.unlabelled);
        const varnel::BioPtr pem(BIO_new(BIO_s_mem()));
        ASSERT_GT(PEM_write_bio(pem.get(), "RSA PUBLIC KEY", "", reinterpret_cast<const unsigned char *>(der.data()),
                                static_cast<long>(der.size())),
                  0);
        char *text = nullptr;
        const long length = BIO_get_mem_data(pem.get(), &text);
        EXPECT_EQ(hashOrFailure(hashBytes(std::string(text, static_cast<std::size_t>(length)))), modulus->expected);
    }
}

// The block's fields come from the independent computation: N at the start
// of 256 bytes, Np at the end of 20.
TEST(ToolReader, BlockHoldsModulusAndNpAndItsDigestBeginsWithTheHash)
{
    for (const testdata::ExpectedModulus &m : testdata::expectedModuli()) {
        SCOPED_TRACE(m.modulusHex);
        const varnel::RsaPtr key = testdata::rsaWithModulus(m.modulusHex);
        unsigned char *der = nullptr;
        const int length = i2d_RSA_PUBKEY(key.get(), &der);
        ASSERT_GT(length, 0);
        const varnel::OpenSslMemPtr<unsigned char> owned(der);
        const varnel::InputOutcome outcome =
            varnel::hashKeys(der, static_cast<std::size_t>(length), false);
        ASSERT_EQ(outcome.failure, "");
        ASSERT_EQ(outcome.keys.size(), 1u);
        const varnel::KeyHashOutcome &k = outcome.keys.front();
        if (!m.hashable()) {
            EXPECT_NE(k.failure, "");
            EXPECT_TRUE(k.text.empty());
            EXPECT_EQ(k.block, (std::array<unsigned char, 276>{}));
            continue;
        }
        ASSERT_EQ(k.failure, "");
        EXPECT_EQ(k.text, m.expected);
        std::string modulusHex = m.modulusHex;
        if (modulusHex.size() % 2)
            modulusHex.insert(0, "0");
        std::string npHex = m.npHex;
        if (npHex.size() % 2)
            npHex.insert(0, "0");
        const std::string expectedBlock = modulusHex + std::string(512 - modulusHex.size(), '0')
                                          + std::string(40 - npHex.size(), '0') + npHex;
        EXPECT_EQ(testdata::hexOf(k.block.data(), k.block.size()), expectedBlock);
        EXPECT_EQ(testdata::hexOf(k.hash.data(), k.hash.size()), m.expected);
    }
}

// PEM as other tools write it: line ends, blanks and the text around blocks.
TEST(ToolReader, PemTextVariants)
{
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048-cert.pem"));
    const std::string crlf = testdata::withLineEnds(pem, "\r\n");
    const std::string blanks = testdata::withLineEnds(pem, " \t\n");
    std::string noFinalNewline = pem;
    noFinalNewline.pop_back();
    // Byte-order marks as Windows editors write them, and as files joined
    // with cat carry them.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string key = testdata::readFile(testdata::keyPath("ec-p256.pem"));
    const std::string cases[] = {crlf, blanks, noFinalNewline, "Subject: test\n" + pem + "trailing text",
                                 bom + pem, bom + crlf, key + bom + pem};
    for (const std::string &text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_EQ(hashOrFailure(hashBytes(text)), testdata::expectedHashOf("rsa2048.pem"));
    }
    // Base64 that is cut or has a sign out of place is no block.
    std::string cut = pem;
    cut.erase(cut.find("-----END") - 3, 1);
    std::string padInside = pem;
    padInside[pem.find('\n') + 10] = '=';
    for (const std::string &text : {cut, padInside})
        EXPECT_EQ(hashOrFailure(hashBytes(text)), "input: no RSA key in it");
}

TEST(ToolReader, InputsWithSeveralKeys)
{
    const std::string chain = testdata::readFile(testdata::keyPath("rsa2048-cert.pem"))
                              + testdata::readFile(testdata::keyPath("ec-p256.pem"))
                              + "text between the blocks\n"
                              + testdata::readFile(testdata::keyPath("rsa2021.pem"))
                              + testdata::readFile(testdata::keyPath("rsa1024.pem"));
    const varnel::InputOutcome first = hashBytes(chain);
    ASSERT_EQ(first.failure, "");
    ASSERT_EQ(first.keys.size(), 1u);
    EXPECT_EQ(first.keys[0].text, testdata::expectedHashOf("rsa2048.pem"));
    EXPECT_TRUE(first.moreKeys);

    const varnel::InputOutcome all = hashBytes(chain, true);
    ASSERT_EQ(all.failure, "");
    ASSERT_EQ(all.keys.size(), 3u);
    EXPECT_EQ(all.keys[0].text, testdata::expectedHashOf("rsa2048.pem"));
    EXPECT_EQ(all.keys[1].text, testdata::expectedHashOf("rsa2021.pem"));
    EXPECT_NE(all.keys[2].failure, "");
    EXPECT_FALSE(all.moreKeys);

    // The key that the library's key sources read comes first: their hash is
    // the first one.
    const varnel::InputOutcome mixed = hashBytes(testdata::readFile(testdata::keyPath("rsa2048-cert.pem"))
                                                     + testdata::readFile(testdata::keyPath("rsa2021.pem")),
                                                 true);
    ASSERT_EQ(mixed.keys.size(), 2u);
    EXPECT_EQ(mixed.keys[0].text, testdata::expectedHashOf("rsa2021.pem"));
    EXPECT_EQ(mixed.keys[1].text, testdata::expectedHashOf("rsa2048.pem"));
    EXPECT_EQ(mixed.libraryWarning, "");

    const varnel::InputOutcome one = hashBytes(testdata::readFile(testdata::keyPath("rsa2048.pem")), true);
    EXPECT_EQ(one.keys.size(), 1u);
    EXPECT_FALSE(one.moreKeys);
    EXPECT_FALSE(varnel::hashKeyFile(pathOf("rsa2048.pem"), false).moreKeys);

    // Two PUBLIC KEY blocks of one key give it twice, also where the first
    // holds a byte that the library's reader cuts off the end of a line and
    // the tool's own decoding would refuse: the library's block gives the
    // key that the library reads.
    const PemLines key("rsa2048.pem");
    std::vector<std::string> cutByte = key.body;
    cutByte[0] += "\xA0";
    const struct {
        const char *what;
        std::string first;
    } twoBlocks[] = {{"as written", key.block()}, {"a byte above 0x7F ends a line", key.with(cutByte)}};
    for (const auto &c : twoBlocks) {
        SCOPED_TRACE(c.what);
        const varnel::InputOutcome twice = hashBytes(c.first + key.block(), true);
        ASSERT_EQ(twice.keys.size(), 2u);
        EXPECT_EQ(twice.keys[0].text, testdata::expectedHashOf("rsa2048.pem"));
        EXPECT_EQ(twice.keys[1].text, testdata::expectedHashOf("rsa2048.pem"));
        EXPECT_EQ(twice.libraryWarning, "");
    }
}

// Bundles and chains give each certificate's key in order, with the
// certificate's subject; an EC certificate among them gives none.
TEST(ToolReader, BundlesGiveEachCertificatesKeyWithItsSubject)
{
    const std::string rsa2048 = testdata::expectedHashOf("rsa2048.pem");
    const std::string rsa2021 = testdata::expectedHashOf("rsa2021.pem");
    const std::string first = "CN=key hash test";
    const std::string third = "CN=Schl\xC3\xBCssel 2021,O=Varnel Test";
    // BER, with indefinite lengths (as openssl pkcs7 -inform DER reads it):
    // around the certificates, and throughout.
    for (const char *file : {"tests/data/reader/certificates.p7b", "tests/data/reader/certificates-der.p7b",
                             "tests/data/reader/certificates-p7-as-certificate.pem",
                             "tests/data/reader/certificates-ber.p7b",
                             "tests/data/reader/certificates-ber-throughout.p7b"}) {
        SCOPED_TRACE(file);
        const varnel::InputOutcome all = varnel::hashKeyFile(pathOf(file), true);
        ASSERT_EQ(all.failure, "");
        ASSERT_EQ(all.keys.size(), 2u);
        EXPECT_EQ(all.keys[0].text, rsa2048);
        EXPECT_EQ(all.keys[0].subject, first);
        EXPECT_EQ(all.keys[1].text, rsa2021);
        EXPECT_EQ(all.keys[1].subject, third);
        EXPECT_TRUE(varnel::hashKeyFile(pathOf(file), false).moreKeys);
    }
    // Keys from other forms have no subject; a request has its own.
    const struct {
        const char *file;
        std::string subject;
    } others[] = {
        {"rsa2048.pem", ""},
        {"rsa2048-private.pem", ""},
        {"rsa2048-cert.der", first},
        {"tests/data/reader/rsa2048-csr.pem", "CN=varnel test"},
        // A UTF8String that is not UTF-8: its bytes escaped, as RFC 2253 does.
        {"tests/data/reader/cert-subject-not-utf8.pem", "CN=\\FF\\FE\\C0\\AF"},
    };
    for (const auto &other : others) {
        SCOPED_TRACE(other.file);
        const varnel::InputOutcome one = varnel::hashKeyFile(pathOf(other.file), false);
        ASSERT_EQ(one.keys.size(), 1u);
        EXPECT_EQ(one.keys[0].subject, other.subject);
    }
}

namespace {

// A DER or BER element: `tag`, then a definite length, or with `indefinite`
// the length 0x80 and the end-of-contents octets after `content`.
std::string element(unsigned char tag, const std::string &content, bool indefinite = false)
{
    std::string out(1, static_cast<char>(tag));
    if (indefinite)
        return out + '\x80' + content + std::string(2, '\0');
    if (content.size() < 0x80)
        return out + static_cast<char>(content.size()) + content;
    std::string length;
    for (std::size_t n = content.size(); n > 0; n >>= 8)
        length.insert(length.begin(), static_cast<char>(n & 0xFF));
    return out + static_cast<char>(0x80 | length.size()) + length + content;
}

// The content of the element that starts `der` at `at`, and where the next
// one starts.
std::string contentAt(const std::string &der, std::size_t &at)
{
    const auto byte = [&der](std::size_t i) { return static_cast<unsigned char>(der.at(i)); };
    std::size_t length = byte(at + 1);
    std::size_t start = at + 2;
    if (length & 0x80) {
        const std::size_t count = length & 0x7F;
        length = 0;
        for (std::size_t i = 0; i < count; ++i)
            length = (length << 8) | byte(start + i);
        start += count;
    }
    at = start + length;
    return der.substr(start, length);
}

} // namespace

// A SubjectPublicKeyInfo in the BER forms that OpenSSL's DER reader takes
// gives its key through the tool's reader as through the C interface's DER
// path: the same bytes, the same answer.
TEST(ToolReader, BerSubjectPublicKeyInfosGiveTheCInterfacesKey)
{
    const std::string der = testdata::readFile(testdata::keyPath("rsa2048.der"));
    std::size_t at = 0;
    const std::string spki = contentAt(der, at);
    at = 0;
    const std::string algorithm = contentAt(spki, at);
    const std::size_t bitsAt = at;
    const std::string bits = contentAt(spki, at);
    const std::string bitString = spki.substr(bitsAt);
    const std::string hash = testdata::expectedHashOf("rsa2048.pem");
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"DER", der},
        {"an indefinite length", element(0x30, spki, true)},
        {"an indefinite AlgorithmIdentifier", element(0x30, element(0x30, algorithm, true) + bitString)},
        {"both indefinite", element(0x30, element(0x30, algorithm, true) + bitString, true)},
        {"a constructed BIT STRING", element(0x30, element(0x30, algorithm) + element(0x23, element(0x03, bits), true), true)},
        {"a long form of a length", "\x30\x84" + std::string(2, '\0') + der.substr(2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        unsigned char cHash[VARNEL_KEY_HASH_SIZE];
        ASSERT_EQ(varnel_key_hash_der(c.bytes.data(), c.bytes.size(), cHash), VARNEL_OK);
        EXPECT_EQ(testdata::hexOf(cHash, sizeof cHash), hash);
        EXPECT_EQ(hashOrFailure(hashBytes(c.bytes)), hash);
    }
}


// The library's key sources read PEM "PUBLIC KEY" blocks with OpenSSL's own
// reader, whose rules differ from the tool's. For each case the library gives
// what the table says (the rules, as found), and the tool agrees: it gives the
// library's hash without a warning where the library reads the key, and where
// it does not, either no key or the key with a warning that says so.
TEST(ToolReader, AgreesWithTheLibrarysKeySources)
{
    const PemLines key("rsa2048.pem");
    const std::vector<std::string> &body = key.body;
    const std::vector<std::string> firstTwo = key.lines(0, 2);
    const std::vector<std::string> rest = key.lines(2, body.size());
    const std::vector<std::string> allButLast = key.lines(0, body.size() - 1);
    const std::string oneLine = key.joined();
    const std::string pem = key.block();
    const std::string bom = "\xEF\xBB\xBF";
    const std::string rsa2048 = testdata::expectedHashOf("rsa2048.pem");
    enum Library { Reads, Refuses };
    enum Tool { Hashes, Fails };
    const struct {
        const char *what;
        std::string text;
        Library library;
        Tool tool;
    } cases[] = {
        {"as written", pem, Reads, Hashes},
        {"a byte-order mark", bom + pem, Reads, Hashes},
        {"a byte-order mark, then text", bom + "text\n" + pem, Reads, Hashes},
        {"two byte-order marks", bom + bom + pem, Refuses, Hashes},
        {"text before", "hello\nworld\n" + pem, Reads, Hashes},
        {"CR LF", testdata::withLineEnds(pem, "\r\n"), Reads, Hashes},
        {"CR alone", testdata::withLineEnds(pem, "\r"), Refuses, Fails},
        {"base64 on one line", key.with({oneLine}), Reads, Hashes},
        {"a line of 253 bytes", key.with(key.split(253)), Reads, Hashes},
        {"a line of 254 bytes", key.with(key.split(254)), Reads, Hashes},
        {"a line of 255 bytes", key.with(key.split(255)), Reads, Hashes},
        {"spaces in the base64", key.with(key.spaced(" ")), Reads, Hashes},
        {"tabs in the base64", key.with(key.spaced("\t")), Reads, Hashes},
        {"a vertical tab in the base64", key.with(key.spaced("\v")), Refuses, Fails},
        {"a form feed in the base64", key.with(key.spaced("\f")), Refuses, Fails},
        {"a zero byte in the base64", key.with(key.spaced(std::string(1, '\0'))), Refuses, Fails},
        {"blanks after the BEGIN line", key.with(body, key.begin + " \t"), Reads, Hashes},
        {"a byte above 0x7F after the BEGIN line", key.with(body, key.begin + "\xA0"), Reads, Hashes},
        {"a control byte after the BEGIN line", key.with(body, key.begin + "\x01"), Reads, Hashes},
        {"blanks after the END line", key.with(body, {}, key.end + "  "), Reads, Hashes},
        {"text after the END line", key.with(body, {}, key.end + "xyz"), Refuses, Fails},
        {"a blank before the BEGIN line", key.with(body, " " + key.begin), Refuses, Fails},
        {"a lower-case label", key.with(body, "-----begin public key-----", "-----end public key-----"),
         Refuses, Fails},
        // A key file's line ends at its first zero byte.
        {"a zero byte in the BEGIN label", key.with(body, "-----BEGIN PUBLIC KEY" + std::string(1, '\0') + "x-----"),
         Refuses, Fails},
        {"a zero byte after the BEGIN line", key.with(body, key.begin + std::string(1, '\0') + "x"), Reads, Hashes},
        {"a zero byte after the END line", key.with(body, {}, key.end + std::string(1, '\0') + "x"), Reads, Hashes},
        {"a zero byte in the END label", key.with(body, {}, "-----END PUBLIC KEY" + std::string(1, '\0') + "x-----"),
         Refuses, Fails},
        {"the BEGIN line 254 bytes into a line", std::string(254, 'x') + pem, Reads, Hashes},
        {"the BEGIN line 253 bytes into a line", std::string(253, 'x') + pem, Refuses, Fails},
        {"a header line", key.with(std::vector<std::string>{"Comment: test key", ""} + body), Refuses, Hashes},
        {"Proc-Type without encryption", key.with(std::vector<std::string>{"Proc-Type: 4,MIC-ONLY", ""} + body),
         Refuses, Hashes},
        {"encryption headers",
         key.with(std::vector<std::string>{"Proc-Type: 4,ENCRYPTED",
                                           "DEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF", ""}
                  + body),
         Refuses, Fails},
        {"a header line without a blank line", key.with(std::vector<std::string>{"Comment: test key"} + body),
         Refuses, Fails},
        {"a blank line after the BEGIN line", key.with(std::vector<std::string>{""} + body), Reads, Hashes},
        {"two blank lines after the BEGIN line", key.with(std::vector<std::string>{"", ""} + body), Refuses,
         Hashes},
        {"a blank line inside the base64", key.with(firstTwo + std::vector<std::string>{""} + rest), Refuses,
         Hashes},
        {"a blank line before the END line", key.with(body + std::vector<std::string>{""}), Refuses, Hashes},
        {"after a blank line, a short line that is not the last",
         key.with(std::vector<std::string>{""} + firstTwo + std::vector<std::string>{rest[0].substr(0, 10)}
                  + std::vector<std::string>(rest.begin() + 1, rest.end())),
         Refuses, Fails},
        {"after a blank line, a line over 64 characters", key.with({"", oneLine}), Refuses, Hashes},
        {"a second BEGIN line first", key.begin + "\n" + pem, Refuses, Hashes},
        {"a BEGIN line of another label first", "-----BEGIN OTHER-----\n" + pem, Refuses, Hashes},
        {"text after '-' in the base64", key.with(body + std::vector<std::string>{"-not base64!"}), Reads, Hashes},
        {"'-' ends the last line", key.with(allButLast + std::vector<std::string>{body.back() + "-xx"}), Reads,
         Hashes},
        {"padding inside", key.with(std::vector<std::string>{body[0], "AA=="} + rest), Refuses, Fails},
        {"padding after the end", key.with(body + std::vector<std::string>{"===="}), Refuses, Fails},
        {"a cut PUBLIC KEY block, then a whole one",
         key.begin + "\n" + body[0] + "\n" + body[1] + "\n" + body[2] + "\n" + pem, Refuses, Hashes},
        {"a broken block first", "-----BEGIN OTHER-----\n!!!!\n-----END OTHER-----\n" + pem, Refuses, Hashes},
        {"an empty block first", "-----BEGIN OTHER-----\n-----END OTHER-----\n" + pem, Refuses, Hashes},
        {"a block with header lines first", "-----BEGIN OTHER-----\nComment: x\n\nAAAA\n-----END OTHER-----\n" + pem,
         Reads, Hashes},
        {"an EC key's PUBLIC KEY block first", testdata::readFile(testdata::keyPath("ec-p256.pem")) + pem, Refuses,
         Hashes},
        {"a certificate first", testdata::readFile(testdata::keyPath("rsa2048-cert.pem")) + pem, Reads, Hashes},
    };
    // The tool reads files, so its answer is that of the library's file source.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("key.pem");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(c.text.data(), static_cast<qint64>(c.text.size())), static_cast<qint64>(c.text.size()));
        }
        const QString library = KeyHashHelper::getKeyHash(path);
        EXPECT_EQ(library != testdata::zeroText(), c.library == Reads) << library.toStdString();
        if (c.library == Reads) {
            EXPECT_EQ(library.toStdString(), rsa2048);
        }

        const varnel::InputOutcome tool = hashBytes(c.text);
        EXPECT_EQ(tool.failure.empty(), c.tool == Hashes) << tool.failure;
        if (!tool.failure.empty())
            continue;
        ASSERT_FALSE(tool.keys.empty());
        EXPECT_EQ(tool.keys.front().text, rsa2048);
        if (c.library == Reads) {
            EXPECT_EQ(tool.libraryWarning, "");
        } else {
            EXPECT_NE(tool.libraryWarning, "");
        }
    }
}

// The warning says what the library's key sources stumble on.
TEST(ToolReader, TheLibraryWarningSaysWhy)
{
    const PemLines key("rsa2048.pem");
    const std::vector<std::string> &body = key.body;
    const std::string refusal = "the library's key sources do not read this file: ";
    const struct {
        const char *what;
        std::string text;
        std::string warning;
    } cases[] = {
        {"a header line", "\n" + key.with(std::vector<std::string>{"Comment: test key", ""} + body),
         refusal + "its PUBLIC KEY block on line 2 has header lines (\"Name: value\"), which only encrypted blocks "
                   "may have"},
        {"a blank line", key.with(std::vector<std::string>{body[0], ""} + std::vector<std::string>(body.begin() + 1, body.end())),
         refusal + "its PUBLIC KEY block on line 1 has a blank line inside its base64"},
        {"a second BEGIN line", key.begin + "\n" + key.block(),
         refusal + "its PUBLIC KEY block on line 1 has a line starting with '-' (another BEGIN line) inside it, "
                   "where base64 ends"},
        {"a PGP block first", testdata::readFile(testdata::keyPath("tests/data/reader/pgp-block-then-key.pem")),
         refusal + "the PGP PUBLIC KEY BLOCK block on line 1 holds a character or padding that is out of place "
                   "in base64, and they read no further"},
        {"a block without an END line first",
         testdata::readFile(testdata::keyPath("tests/data/reader/no-end-then-key.pem")),
         refusal + "the CERTIFICATE block on line 1 has no END line of its own, and they read no further"},
        {"an EC key first", testdata::readFile(testdata::keyPath("ec-p256.pem")) + key.block(),
         refusal + "its PUBLIC KEY block on line 1 holds a key of type EC, and they read only the first PUBLIC KEY "
                   "block"},
        {"a Proc-Type header without encryption",
         key.with(std::vector<std::string>{"Proc-Type: 4,MIC-ONLY", ""} + body),
         refusal + "its PUBLIC KEY block on line 1 has header lines (\"Name: value\"), which only encrypted blocks "
                   "may have"},
        {"encryption headers first",
         testdata::readFile(testdata::keyPath("tests/data/reader/encrypted-headers-public.pem")) + key.block(),
         refusal + "its PUBLIC KEY block on line 1 has encryption headers, and no pass phrase is given"},
        {"an empty block of another label first", "-----BEGIN OTHER-----\n-----END OTHER-----\n" + key.block(),
         refusal + "the OTHER block on line 1 is empty, and they read no further"},
        {"a broken block of a label that is not plain text first",
         "-----BEGIN OTH\xC9R-----\n!!!!\n-----END OTH\xC9R-----\n" + key.block(),
         refusal + "a PEM block on line 1 holds a character or padding that is out of place in base64, and they "
                   "read no further"},
        // Each as the reader finds it: where the block is, and which rule it
        // breaks.
        {"a header line without a blank line, then the key",
         key.with(std::vector<std::string>{"Comment: test key"} + body) + key.block(),
         refusal + "its PUBLIC KEY block on line 1 has header lines (\"Name: value\") and no blank line after them"},
        {"a header line, a blank line and the base64 on one line",
         key.with(std::vector<std::string>{"Comment: test key", "", key.joined()}),
         refusal + "its PUBLIC KEY block on line 1 has a line of more than 64 characters after a blank line"},
        {"nothing after encryption headers, then the key",
         key.with({"Proc-Type: 4,ENCRYPTED", "DEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF", ""})
             + key.block(),
         refusal + "its PUBLIC KEY block on line 1 is empty"},
        {"a blank line before the END line, then the key",
         key.with(body + std::vector<std::string>{""}) + key.block(),
         refusal + "its PUBLIC KEY block on line 1 has a blank line inside its base64"},
        {"a broken block whose BEGIN line is 254 bytes into a line",
         std::string(254, 'x') + "-----BEGIN OTHER-----\n!!!!\n-----END OTHER-----\n" + key.block(),
         refusal + "the OTHER block on line 1 holds a character or padding that is out of place in base64, and they "
                   "read no further"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const varnel::InputOutcome tool = hashBytes(c.text);
        ASSERT_EQ(tool.failure, "");
        EXPECT_EQ(tool.libraryWarning, c.warning);
    }
}

TEST(ToolReader, FileNamesOutsideAsciiOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QString::fromUtf8("\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87-\xE9\x8D\xB5.pem"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(testdata::keyPath("rsa2048.pem")), name));
    EXPECT_EQ(hashOrFailure(varnel::hashKeyFile(nameOf(name), false)), testdata::expectedHashOf("rsa2048.pem"));
}

// Names are what the system gave: bytes on POSIX systems, UTF-16 on Windows,
// and they reach output lines as they are. Where they become text, in JSON,
// every name comes back from its text unchanged: on POSIX systems valid UTF-8
// reads as its characters and any other byte as U+DC80..U+DCFF (which
// os.fsencode turns back into the byte), on Windows a lone surrogate as its
// own escape.
TEST(ToolReader, NameBytesSurviveTheirText)
{
#if defined(_WIN32)
    const struct {
        varnel::FileName name;
        std::string bytes;
        std::string json;
    } cases[] = {
        {L"plain.pem", "plain.pem", "\"plain.pem\""},
        {L"\x043A\xD83D\xDD11", "\xD0\xBA\xF0\x9F\x94\x91", "\"\xD0\xBA\xF0\x9F\x94\x91\""},
        {L"a\xD800" L"b", "a?b", "\"a\\ud800b\""},
        {L"\xDC80", "?", "\"\\udc80\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(varnel::nameBytes(c.name), c.bytes);
        EXPECT_EQ(varnel::jsonName(c.name), c.json);
    }
#else
    const struct {
        std::string bytes;
        std::string json;
    } cases[] = {
        {"plain.pem", "\"plain.pem\""},
        {"caf\xE9.pem", "\"caf\\udce9.pem\""},
        {"\xD0\xBA\xF0\x9F\x94\x91", "\"\xD0\xBA\xF0\x9F\x94\x91\""},
        // Overlong, an encoded surrogate, beyond U+10FFFF, cut short, bare.
        {"\xC0\xAF", "\"\\udcc0\\udcaf\""},
        {"\xED\xB2\x80", "\"\\udced\\udcb2\\udc80\""},
        {"\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
        {"\xF0\x9F\x94.", "\"\\udcf0\\udc9f\\udc94.\""},
        {"\x80\xFF\xFE", "\"\\udc80\\udcff\\udcfe\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(varnel::nameBytes(varnel::nameFromBytes(c.bytes)), c.bytes);
        EXPECT_EQ(varnel::jsonName(c.bytes), c.json);
    }
#endif
}

TEST(ToolReader, OnlyRegularFilesAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(hashOrFailure(varnel::hashKeyFile(nameOf(dir.path()), false)), "input: is a directory");
    EXPECT_EQ(hashOrFailure(varnel::hashKeyFile(nameOf(dir.filePath("missing.pem")), false)).rfind("input: cannot be opened: ", 0), 0u);

    // Larger than any key file: refused by its size, without being read.
    const QString large = dir.filePath("large.pem");
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize((16 << 20) + 1));
    }
    EXPECT_EQ(hashOrFailure(varnel::hashKeyFile(nameOf(large), false)), "input: larger than 16 MiB, which no key file is");
    // Exactly 16 MiB is a key file.
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    const std::string padded = pem + std::string((16u << 20) - pem.size(), '\n');
    const QString whole = dir.filePath("whole.pem");
    std::ofstream(whole.toStdString(), std::ios::binary) << padded;
    EXPECT_EQ(hashOrFailure(varnel::hashKeyFile(nameOf(whole), false)), testdata::expectedHashOf("rsa2048.pem"));

#if !defined(_WIN32)
    // A device: refused at once, not read (FIFOs and pipes that the user
    // names are read: Tool.PipesAndFifosThatTheUserNamesAreRead).
    EXPECT_EQ(hashOrFailure(varnel::hashKeyFile("/dev/zero", false)), "input: not a regular file");

    // Standard input has the same bound, on the bytes read.
    for (const std::size_t extra : {std::size_t(0), std::size_t(1)}) {
        SCOPED_TRACE(extra);
        const testprocess::Result r = testprocess::runForked([] {
            std::fprintf(stderr, "%s", hashOrFailure(varnel::hashKeyFile(varnel::kStandardInputName, false)).c_str());
            return 0;
        }, padded + std::string(extra, '\n'));
        EXPECT_EQ(r.err, extra == 0 ? testdata::expectedHashOf("rsa2048.pem")
                                    : std::string("input: larger than 16 MiB, which no key file is"));
    }
#endif
}

#if !defined(_WIN32)
// The command that a failure suggests for a form that is not read names the
// file, quoted for the shell, or reads standard input for piped data; run by
// the shell, it writes the key in a form that is read.
TEST(ToolReader, SuggestedCommandsGiveTheKey)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string rsa2048 = testdata::expectedHashOf("rsa2048.pem");
    const std::string sshKey = testdata::expectedHashOfInput("tests/data/reader/openssh-public.pub");
    const struct {
        const char *input;
        std::string hash;
        // The command for the file (FILE stands for its quoted name) and for
        // standard input.
        std::string forFile;
        std::string forStandardInput;
        // openssl asks for the import password: give it.
        const char *runWith;
    } cases[] = {
        {"rsa2048.p12", rsa2048, "openssl pkcs12 -in FILE -nokeys -clcerts",
         "openssl pkcs12 -nokeys -clcerts", " -passin pass:varnel"},
        {"openssh-private", sshKey, "ssh-keygen -e -m PKCS8 -f FILE",
         "ssh-keygen -y -f /dev/stdin | ssh-keygen -e -m PKCS8 -f /dev/stdin", ""},
        {"openssh-public.pub", sshKey, "ssh-keygen -e -m PKCS8 -f FILE", "ssh-keygen -e -m PKCS8 -f /dev/stdin", ""},
        {"ssh2-public.pub", sshKey, "ssh-keygen -i -m RFC4716 -f FILE | ssh-keygen -e -m PKCS8 -f /dev/stdin",
         "ssh-keygen -i -m RFC4716 -f /dev/stdin | ssh-keygen -e -m PKCS8 -f /dev/stdin", ""},
    };
    const bool haveTools = access("/usr/bin/openssl", X_OK) == 0 && access("/usr/bin/ssh-keygen", X_OK) == 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const std::string bytes = testdata::readFile(testdata::keyPath(std::string("tests/data/reader/") + c.input));
        const std::string copy = dir.path().toStdString() + "/key's copy " + c.input;
        std::ofstream(copy, std::ios::binary) << bytes;
        ASSERT_EQ(chmod(copy.c_str(), 0600), 0); // ssh-keygen opens no private key that others can read
        std::string forFile = c.forFile;
        forFile.replace(forFile.find("FILE"), 4, "'" + dir.path().toStdString() + "/key'\\''s copy " + c.input + "'");

        const struct {
            std::string failure;
            std::string command;
            std::string input;
        } runs[] = {
            {hashOrFailure(varnel::hashKeyFile(copy, false)), forFile, {}},
            {hashOrFailure(hashBytes(bytes)), c.forStandardInput, bytes},
        };
        for (const auto &run : runs) {
            const auto at = run.failure.find(" is: ");
            ASSERT_NE(at, std::string::npos) << run.failure;
            EXPECT_EQ(run.failure.substr(at + 5), run.command + " | varnel-keyhash");
            if (!haveTools)
                continue;
            const testprocess::Result r = testprocess::run({"/bin/sh", "-c", run.command + c.runWith}, run.input);
            EXPECT_EQ(r.exitStatus, 0) << run.command << "\n" << r.err;
            EXPECT_EQ(hashOrFailure(hashBytes(r.out)), c.hash) << run.command;
        }
    }
}
#endif

#if !defined(_WIN32)
// Encrypted inputs would make OpenSSL's PEM readers ask for a pass phrase: on
// the terminal, or without one on standard input. Nothing here asks: such
// inputs are failures, nothing is prompted, and standard input stays unread.
TEST(ToolReader, EncryptedInputsAskForNoPassPhrase)
{
    const std::vector<std::string> files = {
        "tests/data/reader/encrypted-headers-public.pem", "rsa2048-encrypted-headers.pem",
        // Really encrypted, under the empty pass phrase.
        "rsa2048-encrypted-empty-pass-phrase.pem", "rsa2048-encrypted.pem", "rsa2048-encrypted-traditional.pem",
        "tests/data/reader/rsa2048.p12"};
    // Runs in the child: 0 when every input failed, from its file and from
    // its bytes.
    const auto hashAll = [&files] {
        int hashed = 0;
        for (const std::string &file : files) {
            const std::string bytes = testdata::readFile(testdata::keyPath(file));
            if (hashOrFailure(varnel::hashKeyFile(pathOf(file), false)).rfind("input: ", 0) != 0)
                ++hashed;
            if (hashOrFailure(hashBytes(bytes)).rfind("input: ", 0) != 0)
                ++hashed;
        }
        return hashed;
    };

    const std::string hostInput = "the host's own input\nwhich stays unread\n";
    const testprocess::Result plain = testprocess::runForked([&] {
        const int hashed = hashAll();
        std::string left;
        char chunk[256];
        for (ssize_t got; (got = read(0, chunk, sizeof chunk)) > 0;)
            left.append(chunk, static_cast<std::size_t>(got));
        std::fprintf(stderr, "[%s]", left.c_str());
        return hashed;
    }, hostInput, /*newSession=*/true);
    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_EQ(plain.err, "[" + hostInput + "]");
    EXPECT_EQ(plain.out, "");

    const testprocess::TerminalResult onTerminal = testprocess::runOnTerminal(hashAll, /*timeoutSeconds=*/20);
    EXPECT_FALSE(onTerminal.timedOut) << "waited for a pass phrase";
    EXPECT_EQ(onTerminal.exitStatus, 0);
    EXPECT_EQ(onTerminal.written, "");
}
#endif
