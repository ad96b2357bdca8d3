// SPDX-License-Identifier: Apache-2.0
// The core's PEM reader and DER walk (PemReader.h, RsaKeyDer.h) against
// OpenSSL's readers, which they must equal: a row for each rule that they
// follow, with the answer that OpenSSL gives (a key, none, encrypted), so
// that a row fails when either reader strays, and the same modulus for a key.

#include "PemLines.h"
#include "TestData.h"

#include "OpenSslOwners.h"
#include "PemPublicKey.h"
#include "PemReader.h"
#include "RsaKeyDer.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

namespace {

using namespace varnel;
using testdata::operator+;
using testdata::PemLines;

enum class Answer { Key, NoKey, Encrypted };

std::string nameOf(Answer answer)
{
    switch (answer) {
    case Answer::Key:
        return "key";
    case Answer::NoKey:
        return "no key";
    default:
        return "encrypted";
    }
}

// A reader's answer: what it found, and the modulus of a key.
struct Reading {
    Answer answer = Answer::NoKey;
    std::string modulus;  // hex
    std::size_t length = 0;  // DER: the bytes the structure took

    std::string text() const { return nameOf(answer) + (modulus.empty() ? "" : " " + modulus); }
};

Answer answerOf(core::Status status)
{
    return status == core::Status::Written ? Answer::Key
                                           : status == core::Status::Encrypted ? Answer::Encrypted : Answer::NoKey;
}

std::string modulusOf(const RSA *rsa)
{
    const BIGNUM *n = nullptr;
    RSA_get0_key(rsa, &n, nullptr, nullptr);
    return n ? testdata::hexOf(n) : "?";
}

std::string modulusOf(core::ByteView bytes)
{
    const BignumPtr n(BN_bin2bn(bytes.data, static_cast<int>(bytes.size), nullptr));
    return n ? testdata::hexOf(n.get()) : "?";
}

const unsigned char *bytesOf(const std::string &text)
{
    return reinterpret_cast<const unsigned char *>(text.data());
}

Reading openSslPem(const std::string &text, core::LineEnds lineEnds)
{
    const core::PemRead read = lineEnds == core::LineEnds::AtLineFeed
                                   ? core::readPemPublicKey(text.data(), text.size(), core::KeyObject::ReadersOwn)
                                   : core::readPemPublicKeyAsFileStream(text.data(), text.size(),
                                                                        core::KeyObject::ReadersOwn);
    ERR_clear_error();
    Reading reading;
    reading.answer = answerOf(read.status);
    if (read.key)
        reading.modulus = modulusOf(read.key.get());
    return reading;
}

Reading corePem(const std::string &text, core::LineEnds lineEnds)
{
    core::KeyBuffers buffers;
    const core::PemReading read = core::readPublicKeyPem(bytesOf(text), text.size(), lineEnds, buffers);
    Reading reading;
    reading.answer = answerOf(core::statusOf(read));
    if (reading.answer == Answer::Key)
        reading.modulus = modulusOf(read.key.modulus);
    return reading;
}

Reading openSslDer(const std::string &der)
{
    const unsigned char *p = bytesOf(der);
    const RsaPtr rsa(d2i_RSA_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
    ERR_clear_error();
    Reading reading;
    if (rsa) {
        reading.answer = Answer::Key;
        reading.modulus = modulusOf(rsa.get());
        reading.length = static_cast<std::size_t>(p - bytesOf(der));
    }
    return reading;
}

Reading coreDer(const std::string &der)
{
    core::KeyBuffers buffers;
    const core::RsaKeyDer read = core::readRsaKeyDer(bytesOf(der), der.size(), buffers);
    Reading reading;
    if (read.finding == core::DerFinding::RsaKey) {
        reading.answer = Answer::Key;
        reading.modulus = modulusOf(read.modulus);
        reading.length = read.length;
    }
    return reading;
}

// --- DER, built up from its parts ----------------------------------------------

std::string definiteLength(std::size_t size)
{
    if (size < 0x80)
        return std::string(1, static_cast<char>(size));
    std::string bytes;
    for (std::size_t rest = size; rest > 0; rest >>= 8)
        bytes.insert(bytes.begin(), static_cast<char>(rest & 0xFF));
    return std::string(1, static_cast<char>(0x80 | bytes.size())) + bytes;
}

std::string tlv(unsigned char tag, const std::string &content)
{
    return std::string(1, static_cast<char>(tag)) + definiteLength(content.size()) + content;
}

std::string indefinite(unsigned char tag, const std::string &content)
{
    return std::string(1, static_cast<char>(tag)) + '\x80' + content + std::string(2, '\0');
}

std::string bytes(std::initializer_list<unsigned char> list)
{
    return std::string(list.begin(), list.end());
}

const std::string kNull = bytes({0x05, 0x00});
const std::string kRsaEncryption = bytes({0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01});
const std::string kRsassaPss = bytes({0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0A});
const std::string kMgf1 = bytes({0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x08});
const std::string kSha256 = bytes({0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01});
const std::string kSha256WithRsa = bytes({0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B});
const std::string kUnknownOid = bytes({0x06, 0x03, 0x2A, 0x03, 0x04});

// The modulus and exponent INTEGERs' contents of the 2048-bit test key.
struct KeyParts {
    std::string n;
    std::string e;
    KeyParts()
    {
        const std::string der = testdata::readFile(testdata::keyPath("rsa2048.der"));
        const unsigned char *p = bytesOf(der);
        const RsaPtr rsa(d2i_RSA_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
        const BIGNUM *bn = nullptr;
        const BIGNUM *be = nullptr;
        RSA_get0_key(rsa.get(), &bn, &be, nullptr);
        const auto contentOf = [](const BIGNUM *x) {
            std::string out(static_cast<std::size_t>(BN_num_bytes(x)), '\0');
            BN_bn2bin(x, reinterpret_cast<unsigned char *>(&out[0]));
            return (static_cast<unsigned char>(out[0]) & 0x80) ? std::string(1, '\0') + out : out;
        };
        n = contentOf(bn);
        e = contentOf(be);
    }
};

std::string rsaPublicKey(const std::string &n, const std::string &e)
{
    return tlv(0x30, tlv(0x02, n) + tlv(0x02, e));
}

std::string keyInfo(const std::string &algorithm, const std::string &bitStringContent)
{
    return tlv(0x30, algorithm + tlv(0x03, bitStringContent));
}

std::string armored(const std::string &der)
{
    std::string text = "-----BEGIN PUBLIC KEY-----\n";
    for (std::size_t at = 0; at < der.size(); at += 48) {
        const std::string part = der.substr(at, 48);
        unsigned char line[65];
        const int written = EVP_EncodeBlock(line, bytesOf(part), static_cast<int>(part.size()));
        text.append(reinterpret_cast<const char *>(line), static_cast<std::size_t>(written)) += '\n';
    }
    return text + "-----END PUBLIC KEY-----\n";
}

} // namespace

// Text: every rule of OpenSSL's PEM reader, in memory (lines end at their
// line feed) and as a key file (lines end at their first zero byte too).
TEST(PemReader, TextAsOpenSslReadsIt)
{
    const PemLines key("rsa2048.pem");
    const std::vector<std::string> &body = key.body;
    const std::vector<std::string> firstTwo = key.lines(0, 2);
    const std::vector<std::string> rest = key.lines(2, body.size());
    const std::vector<std::string> allButLast = key.lines(0, body.size() - 1);
    const std::string oneLine = key.joined();
    const std::string pem = key.block();
    const std::string bom = "\xEF\xBB\xBF";
    const std::string zero(1, '\0');
    const auto ended = [&](const std::string &sign) {
        std::vector<std::string> lines;
        for (const std::string &line : body)
            lines.push_back(line + sign);
        return lines;
    };
    const auto headers = [&](const std::vector<std::string> &lines) { return key.with(lines + body); };
    const std::string encryptedBody = "Proc-Type: 4,ENCRYPTED";
    const std::string ecKey = testdata::readFile(testdata::keyPath("ec-p256.pem"));
    const std::string certificate = testdata::readFile(testdata::keyPath("rsa2048-cert.pem"));
    using A = Answer;
    const struct {
        const char *what;
        std::string text;
        Answer inMemory;
        Answer asKeyFile;
    } cases[] = {
        {"as written", pem, A::Key, A::Key},
        {"nothing", "", A::NoKey, A::NoKey},
        {"a byte-order mark", bom + pem, A::Key, A::Key},
        {"a byte-order mark, then text", bom + "text\n" + pem, A::Key, A::Key},
        {"two byte-order marks", bom + bom + pem, A::NoKey, A::NoKey},
        {"a byte-order mark alone on the BEGIN line's place", bom + "\n" + pem, A::Key, A::Key},
        {"text before", "hello\nworld\n" + pem, A::Key, A::Key},
        {"CR LF", testdata::withLineEnds(pem, "\r\n"), A::Key, A::Key},
        {"CR alone", testdata::withLineEnds(pem, "\r"), A::NoKey, A::NoKey},
        {"a CR inside a line of base64", key.with(key.spaced("\r")), A::Key, A::Key},
        {"base64 on one line", key.with({oneLine}), A::Key, A::Key},
        {"a line of 253 bytes", key.with(key.split(253)), A::Key, A::Key},
        {"a line of 254 bytes", key.with(key.split(254)), A::Key, A::Key},
        {"a line of 255 bytes", key.with(key.split(255)), A::Key, A::Key},
        {"spaces in the base64", key.with(key.spaced(" ")), A::Key, A::Key},
        {"tabs in the base64", key.with(key.spaced("\t")), A::Key, A::Key},
        {"a vertical tab in the base64", key.with(key.spaced("\v")), A::NoKey, A::NoKey},
        {"a byte above 0x7F in the base64", key.with(key.spaced("\xC3")), A::NoKey, A::NoKey},
        {"a zero byte in the base64", key.with(key.spaced(zero)), A::NoKey, A::NoKey},
        {"a zero byte at the end of each line of base64", key.with(ended(zero)), A::Key, A::Key},
        {"blanks after the BEGIN line", key.with(body, key.begin + " \t"), A::Key, A::Key},
        {"a byte above 0x7F after the BEGIN line", key.with(body, key.begin + "\xA0"), A::Key, A::Key},
        {"a control byte after the BEGIN line", key.with(body, key.begin + "\x01"), A::Key, A::Key},
        {"blanks after the END line", key.with(body, {}, key.end + "  "), A::Key, A::Key},
        {"text after the END line", key.with(body, {}, key.end + "xyz"), A::NoKey, A::NoKey},
        {"a blank before the BEGIN line", key.with(body, " " + key.begin), A::NoKey, A::NoKey},
        {"a lower-case label", key.with(body, "-----begin public key-----", "-----end public key-----"), A::NoKey,
         A::NoKey},
        {"one dash short", key.with(body, "-----BEGIN PUBLIC KEY----"), A::NoKey, A::NoKey},
        {"dashes after the BEGIN line's dashes", key.with(body, key.begin + "--", "-----END PUBLIC KEY-------"),
         A::NoKey, A::NoKey},
        // A memory stream's line holds its zero bytes; OpenSSL's string
        // functions stop at them. A key file's line ends at the first one.
        {"a zero byte in the BEGIN label", key.with(body, "-----BEGIN PUBLIC KEY" + zero + "x-----"), A::Key,
         A::NoKey},
        {"a zero byte after the BEGIN line", key.with(body, key.begin + zero + "x"), A::NoKey, A::Key},
        {"a zero byte after the END line", key.with(body, {}, key.end + zero + "x"), A::NoKey, A::Key},
        {"a zero byte in the END label", key.with(body, {}, "-----END PUBLIC KEY" + zero + "x-----"), A::NoKey,
         A::NoKey},
        {"a zero byte first on a line of base64", key.with(firstTwo + std::vector<std::string>{zero + "AAAA"} + rest),
         A::Key, A::NoKey},
        {"a line that starts with a zero byte before the key", zero + "\n" + pem, A::Key, A::NoKey},
        {"the BEGIN line 254 bytes into a line", std::string(254, 'x') + pem, A::Key, A::Key},
        {"the BEGIN line 253 bytes into a line", std::string(253, 'x') + pem, A::NoKey, A::NoKey},
        // Header lines.
        {"a header line", headers({"Comment: test key", ""}), A::NoKey, A::NoKey},
        {"Proc-Type without encryption", headers({"Proc-Type: 4,MIC-ONLY", ""}), A::NoKey, A::NoKey},
        {"encryption headers",
         headers({encryptedBody, "DEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF", ""}), A::Encrypted,
         A::Encrypted},
        {"encryption headers, the cipher in lower case",
         headers({encryptedBody, "DEK-Info: aes-128-cbc,00112233445566778899AABBCCDDEEFF", ""}), A::Encrypted,
         A::Encrypted},
        {"encryption headers of a cipher OpenSSL does not know",
         headers({encryptedBody, "DEK-Info: NO-SUCH-CIPHER,00112233445566778899AABBCCDDEEFF", ""}), A::NoKey,
         A::NoKey},
        {"encryption headers with an IV too short", headers({encryptedBody, "DEK-Info: AES-128-CBC,0011", ""}),
         A::NoKey, A::NoKey},
        {"encryption headers without DEK-Info", headers({encryptedBody, ""}), A::NoKey, A::NoKey},
        {"encryption headers over bad base64",
         key.with(std::vector<std::string>{encryptedBody, "DEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF",
                                           "", "!!!!"}),
         A::NoKey, A::NoKey},
        {"a header line without a blank line", headers({"Comment: test key"}), A::NoKey, A::NoKey},
        {"a header line after lines of base64", key.with(body + std::vector<std::string>{"Comment: x", ""} + body),
         A::NoKey, A::NoKey},
        {"a colon in the base64", key.with(key.spaced(":")), A::NoKey, A::NoKey},
        {"a header line that a zero byte empties", headers({zero + "Comment: x", ""}), A::Key, A::NoKey},
        {"a blank line after the BEGIN line", key.with(std::vector<std::string>{""} + body), A::Key, A::Key},
        {"two blank lines after the BEGIN line", key.with(std::vector<std::string>{"", ""} + body), A::NoKey,
         A::NoKey},
        {"a blank line inside the base64", key.with(firstTwo + std::vector<std::string>{""} + rest), A::NoKey,
         A::NoKey},
        {"a blank line before the END line", key.with(body + std::vector<std::string>{""}), A::NoKey, A::NoKey},
        {"after a blank line, a short line that is not the last",
         key.with(std::vector<std::string>{""} + firstTwo + std::vector<std::string>{rest[0].substr(0, 10)}
                  + std::vector<std::string>(rest.begin() + 1, rest.end())),
         A::NoKey, A::NoKey},
        {"after a blank line, a line over 64 characters", key.with({"", oneLine}), A::NoKey, A::NoKey},
        {"after a blank line, lines of 254 bytes and their line feeds", key.with({"", oneLine.substr(0, 254)}),
         A::NoKey, A::NoKey},
        // Other blocks first, and what follows the base64.
        {"a second BEGIN line first", key.begin + "\n" + pem, A::NoKey, A::NoKey},
        {"a BEGIN line of another label first", "-----BEGIN OTHER-----\n" + pem, A::NoKey, A::NoKey},
        {"text after '-' in the base64", key.with(body + std::vector<std::string>{"-not base64!"}), A::Key, A::Key},
        {"'-' ends the last line", key.with(allButLast + std::vector<std::string>{body.back() + "-xx"}), A::Key,
         A::Key},
        {"'-' after a group begun", key.with(allButLast + std::vector<std::string>{body.back() + "A-"}), A::NoKey,
         A::NoKey},
        {"padding inside", key.with(std::vector<std::string>{body[0], "AA=="} + rest), A::NoKey, A::NoKey},
        {"padding after the end", key.with(body + std::vector<std::string>{"===="}), A::NoKey, A::NoKey},
        {"a lone '=' after the end", key.with(body + std::vector<std::string>{"="}), A::NoKey, A::NoKey},
        {"a cut PUBLIC KEY block, then a whole one",
         key.begin + "\n" + body[0] + "\n" + body[1] + "\n" + body[2] + "\n" + pem, A::NoKey, A::NoKey},
        {"a broken block first", "-----BEGIN OTHER-----\n!!!!\n-----END OTHER-----\n" + pem, A::NoKey, A::NoKey},
        {"an empty block first", "-----BEGIN OTHER-----\n-----END OTHER-----\n" + pem, A::NoKey, A::NoKey},
        {"a block of nothing but '-' first", "-----BEGIN OTHER-----\n-\n-----END OTHER-----\n" + pem, A::NoKey,
         A::NoKey},
        {"a block without a label first", "-----BEGIN -----\nAAAA\n-----END -----\n" + pem, A::Key, A::Key},
        {"a block with header lines first", "-----BEGIN OTHER-----\nComment: x\n\nAAAA\n-----END OTHER-----\n" + pem,
         A::Key, A::Key},
        {"an END line of another label", key.with(body, {}, "-----END OTHER-----"), A::NoKey, A::NoKey},
        {"an EC key's PUBLIC KEY block first", ecKey + pem, A::NoKey, A::NoKey},
        {"a certificate first", certificate + pem, A::Key, A::Key},
        {"'=' at the end of a line of 64 characters",
         armored(testdata::readFile(testdata::keyPath("rsa2048.der")) + std::string(40, 'x')), A::Key, A::Key},
        {"bytes after the key in its block", armored(testdata::readFile(testdata::keyPath("rsa2048.der")) + "xyz"),
         A::Key, A::Key},
    };
    for (const auto &c : cases) {
        for (const core::LineEnds lineEnds : {core::LineEnds::AtLineFeed, core::LineEnds::AtZeroByte}) {
            const bool inMemory = lineEnds == core::LineEnds::AtLineFeed;
            SCOPED_TRACE(std::string(c.what) + (inMemory ? ", in memory" : ", as a key file"));
            const Reading openSsl = openSslPem(c.text, lineEnds);
            EXPECT_EQ(nameOf(openSsl.answer), nameOf(inMemory ? c.inMemory : c.asKeyFile));
            EXPECT_EQ(corePem(c.text, lineEnds).text(), openSsl.text());
        }
    }
}

// DER: the encodings OpenSSL's decoder takes, the algorithms and parameters
// it reads as RSA keys, and the INTEGERs as it takes them.
TEST(PemReader, DerAsOpenSslReadsIt)
{
    const KeyParts parts;
    const std::string &n = parts.n;
    const std::string &e = parts.e;
    const std::string rsaKey = rsaPublicKey(n, e);
    const std::string algorithm = tlv(0x30, kRsaEncryption + kNull);
    const auto withBits = [&](const std::string &bitContent) { return keyInfo(algorithm, bitContent); };
    const auto withAlgorithm = [&](const std::string &alg) { return keyInfo(alg, std::string(1, '\0') + rsaKey); };
    const auto rsaWith = [&](const std::string &parameters) {
        return withAlgorithm(tlv(0x30, kRsaEncryption + parameters));
    };
    const auto pssWith = [&](const std::string &parameters) {
        return withAlgorithm(tlv(0x30, kRsassaPss + parameters));
    };
    const std::string sha256 = tlv(0x30, kSha256 + kNull);
    const std::string mgf1Sha256 = tlv(0xA1, tlv(0x30, kMgf1 + sha256));
    const std::string salt = tlv(0xA2, bytes({0x02, 0x01, 0x20}));
    const std::string trailer = tlv(0xA3, bytes({0x02, 0x01, 0x01}));
    const auto constructedBits = [&](int depth) {
        // The content split in two pieces, `depth` levels of constructed form.
        const std::string content = std::string(1, '\0') + rsaKey;
        std::string inner = tlv(0x03, content.substr(0, 100)) + tlv(0x03, content.substr(100));
        for (int i = 1; i < depth; ++i)
            inner = tlv(0x23, inner);
        return tlv(0x30, algorithm + tlv(0x23, inner));
    };
    const std::string der = testdata::readFile(testdata::keyPath("rsa2048.der"));
    using A = Answer;
    const struct {
        const char *what;
        std::string der;
        Answer answer;
    } cases[] = {
        {"as written", der, A::Key},
        {"as built here", withBits(std::string(1, '\0') + rsaKey), A::Key},
        {"nothing", "", A::NoKey},
        {"bytes after the structure", der + "xyz", A::Key},
        {"cut short", der.substr(0, der.size() - 1), A::NoKey},
        // Lengths and tags.
        {"an indefinite length outside", indefinite(0x30, algorithm + tlv(0x03, std::string(1, '\0') + rsaKey)),
         A::Key},
        {"an indefinite length on the algorithm", keyInfo(indefinite(0x30, kRsaEncryption + kNull),
                                                          std::string(1, '\0') + rsaKey),
         A::Key},
        {"an indefinite length on the key in the BIT STRING",
         withBits(std::string(1, '\0') + indefinite(0x30, tlv(0x02, n) + tlv(0x02, e))), A::Key},
        {"an end mark missing", std::string("\x30\x80", 2) + algorithm + tlv(0x03, std::string(1, '\0') + rsaKey),
         A::NoKey},
        {"an end mark inside a definite length", tlv(0x30, algorithm + tlv(0x03, std::string(1, '\0') + rsaKey)
                                                               + std::string(2, '\0')),
         A::NoKey},
        {"an indefinite length on a primitive", withBits(std::string(1, '\0') + "\x30\x80" + tlv(0x02, n)
                                                         + std::string("\x02\x80", 2) + e + std::string(2, '\0')
                                                         + std::string(2, '\0')),
         A::NoKey},
        {"a length in more bytes than it needs",
         std::string("\x30\x84\x00\x00", 4) + definiteLength(der.size() - 4).substr(1) + der.substr(4), A::Key},
        {"a long-form length under 128",
         keyInfo(std::string("\x30\x81", 2) + std::string(1, static_cast<char>(kRsaEncryption.size() + 2))
                     + kRsaEncryption + kNull,
                 std::string(1, '\0') + rsaKey),
         A::Key},
        {"a length of nine bytes with leading zeros",
         std::string("\x30\x89\x00\x00\x00\x00\x00\x00\x00", 9) + definiteLength(der.size() - 4).substr(1, 2)
             + der.substr(4),
         A::Key},
        {"a length over what is left", std::string("\x30\x82\x7F\xFF", 4) + der.substr(4), A::NoKey},
        {"a tag number in the long form", std::string("\x3F\x10", 2) + der.substr(1), A::Key},
        {"a tag number in the long form, padded", std::string("\x3F\x80\x10", 3) + der.substr(1), A::Key},
        {"a primitive SEQUENCE", std::string(1, '\x10') + der.substr(1), A::NoKey},
        {"a SET for the SEQUENCE", std::string(1, '\x31') + der.substr(1), A::NoKey},
        // The BIT STRING.
        {"a BIT STRING in constructed pieces", constructedBits(1), A::Key},
        {"a BIT STRING in constructed pieces five deep", constructedBits(5), A::Key},
        {"a BIT STRING in constructed pieces six deep", constructedBits(6), A::Key},
        {"a BIT STRING in constructed pieces seven deep", constructedBits(7), A::NoKey},
        {"a BIT STRING in pieces of another tag",
         tlv(0x30, algorithm + tlv(0x23, tlv(0x04, std::string(1, '\0') + rsaKey))), A::Key},
        {"a BIT STRING in indefinite pieces",
         tlv(0x30, algorithm + indefinite(0x23, tlv(0x03, std::string(1, '\0') + rsaKey))), A::Key},
        {"one unused bit", withBits(std::string(1, '\1') + rsaKey), A::Key},
        {"seven unused bits", withBits(std::string(1, '\7') + rsaKey), A::Key},
        {"eight unused bits", withBits(std::string(1, '\x08') + rsaKey), A::NoKey},
        {"unused bits that clear the last INTEGER's length",
         withBits(std::string(1, '\1') + tlv(0x30, tlv(0x02, n) + std::string("\x02\x01", 2))), A::Key},
        {"an empty BIT STRING", withBits(""), A::NoKey},
        {"a BIT STRING of its unused bits alone", withBits(std::string(1, '\0')), A::NoKey},
        {"bytes after the key inside the BIT STRING", withBits(std::string(1, '\0') + rsaKey + "xyz"), A::Key},
        {"a PKCS #1 key", rsaKey, A::NoKey},
        // The INTEGERs.
        {"a negative modulus", withBits(std::string(1, '\0') + rsaPublicKey(n.substr(1), e)), A::Key},
        {"a modulus padded with zeros", withBits(std::string(1, '\0') + rsaPublicKey(std::string(3, '\0') + n, e)),
         A::Key},
        {"an empty modulus", withBits(std::string(1, '\0') + rsaPublicKey("", e)), A::Key},
        {"an exponent of 0", withBits(std::string(1, '\0') + rsaPublicKey(n, std::string(1, '\0'))), A::Key},
        {"an empty exponent", withBits(std::string(1, '\0') + rsaPublicKey(n, "")), A::Key},
        {"an even exponent", withBits(std::string(1, '\0') + rsaPublicKey(n, std::string(1, '\x10'))), A::Key},
        {"a huge exponent", withBits(std::string(1, '\0') + rsaPublicKey(n, n)), A::Key},
        {"a modulus in constructed form",
         withBits(std::string(1, '\0') + tlv(0x30, tlv(0x22, tlv(0x02, n)) + tlv(0x02, e))), A::NoKey},
        {"no exponent", withBits(std::string(1, '\0') + tlv(0x30, tlv(0x02, n))), A::NoKey},
        {"a third INTEGER", withBits(std::string(1, '\0') + tlv(0x30, tlv(0x02, n) + tlv(0x02, e) + tlv(0x02, e))),
         A::NoKey},
        // The algorithm and its parameters.
        {"rsaEncryption without parameters", rsaWith(""), A::Key},
        {"rsaEncryption with an INTEGER", rsaWith(bytes({0x02, 0x01, 0x05})), A::Key},
        {"rsaEncryption with an empty INTEGER", rsaWith(bytes({0x02, 0x00})), A::NoKey},
        {"rsaEncryption with a padded INTEGER", rsaWith(bytes({0x02, 0x02, 0x00, 0x05})), A::NoKey},
        {"rsaEncryption with a NULL that holds a byte", rsaWith(bytes({0x05, 0x01, 0x00})), A::NoKey},
        {"rsaEncryption with a BOOLEAN of two bytes", rsaWith(bytes({0x01, 0x02, 0x00, 0x00})), A::NoKey},
        {"rsaEncryption with an OID that starts with 0x80", rsaWith(bytes({0x06, 0x02, 0x80, 0x01})), A::NoKey},
        {"rsaEncryption with a BMPString of odd length", rsaWith(bytes({0x1E, 0x01, 0x41})), A::NoKey},
        {"rsaEncryption with a primitive SEQUENCE", rsaWith(bytes({0x10, 0x00})), A::NoKey},
        {"rsaEncryption with a context tag", rsaWith(bytes({0x80, 0x01, 0x00})), A::Key},
        {"rsaEncryption with an indefinite SEQUENCE", rsaWith(indefinite(0x30, kNull)), A::Key},
        {"rsaEncryption with an end mark for parameters", rsaWith(std::string(2, '\0')), A::NoKey},
        {"rsaEncryption with two parameters", rsaWith(kNull + kNull), A::NoKey},
        {"rsaEncryption with a constructed OCTET STRING", rsaWith(tlv(0x24, tlv(0x04, "ab"))), A::Key},
        {"rsaEncryption with a constructed NULL", rsaWith(tlv(0x25, "")), A::NoKey},
        {"rsaEncryption with the OID padded", withAlgorithm(tlv(0x30, bytes({0x06, 0x0A, 0x2A, 0x86, 0x48, 0x86,
                                                                             0xF7, 0x0D, 0x01, 0x01, 0x80, 0x01})
                                                                     + kNull)),
         A::NoKey},
        {"X.500's rsa", withAlgorithm(tlv(0x30, bytes({0x06, 0x04, 0x55, 0x08, 0x01, 0x01}) + kNull)), A::Key},
        {"another algorithm", withAlgorithm(tlv(0x30, kUnknownOid + kNull)), A::NoKey},
        {"no algorithm", withAlgorithm(tlv(0x30, "")), A::NoKey},
        {"RSASSA-PSS without parameters", pssWith(""), A::Key},
        {"RSASSA-PSS with a NULL", pssWith(kNull), A::NoKey},
        {"RSASSA-PSS with empty parameters", pssWith(tlv(0x30, "")), A::Key},
        {"RSASSA-PSS with SHA-256 and MGF1", pssWith(tlv(0x30, tlv(0xA0, sha256) + mgf1Sha256 + salt + trailer)),
         A::Key},
        {"RSASSA-PSS with a hash of the name of a signature",
         pssWith(tlv(0x30, tlv(0xA0, tlv(0x30, kSha256WithRsa + kNull)))), A::Key},
        {"RSASSA-PSS with a hash OpenSSL does not know", pssWith(tlv(0x30, tlv(0xA0, tlv(0x30, kUnknownOid)))),
         A::NoKey},
        {"RSASSA-PSS with a mask generation other than MGF1",
         pssWith(tlv(0x30, tlv(0xA1, tlv(0x30, kUnknownOid + sha256)))), A::NoKey},
        {"RSASSA-PSS with MGF1 without its digest", pssWith(tlv(0x30, tlv(0xA1, tlv(0x30, kMgf1)))), A::NoKey},
        {"RSASSA-PSS with MGF1 over a digest OpenSSL does not know",
         pssWith(tlv(0x30, tlv(0xA1, tlv(0x30, kMgf1 + tlv(0x30, kUnknownOid))))), A::NoKey},
        {"RSASSA-PSS with the fields out of order", pssWith(tlv(0x30, mgf1Sha256 + tlv(0xA0, sha256))), A::NoKey},
        {"RSASSA-PSS with the salt length alone", pssWith(tlv(0x30, salt)), A::Key},
        {"RSASSA-PSS with a padded salt length", pssWith(tlv(0x30, tlv(0xA2, bytes({0x02, 0x02, 0x00, 0x20})))),
         A::NoKey},
        {"RSASSA-PSS with a negative salt length", pssWith(tlv(0x30, tlv(0xA2, bytes({0x02, 0x01, 0xFF})))), A::Key},
        {"RSASSA-PSS with an implicit tag", pssWith(tlv(0x30, tlv(0x82, bytes({0x20})))), A::NoKey},
        {"RSASSA-PSS with an indefinite explicit tag",
         pssWith(tlv(0x30, indefinite(0xA0, sha256))), A::Key},
        {"RSASSA-PSS with bytes after its parameters", pssWith(tlv(0x30, salt + kNull)), A::NoKey},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Reading openSsl = openSslDer(c.der);
        EXPECT_EQ(nameOf(openSsl.answer), nameOf(c.answer));
        const Reading core = coreDer(c.der);
        EXPECT_EQ(core.text(), openSsl.text());
        EXPECT_EQ(core.length, openSsl.length);
        // And through the PEM readers.
        const std::string block = armored(c.der);
        EXPECT_EQ(corePem(block, core::LineEnds::AtLineFeed).text(),
                  openSslPem(block, core::LineEnds::AtLineFeed).text());
    }
}

// What a reading tells besides its status, for messages that say why.
TEST(PemReader, SaysWhereAndWhy)
{
    const PemLines key("rsa2048.pem");
    const std::string pem = key.block();
    const std::string ecKey = testdata::readFile(testdata::keyPath("ec-p256.pem"));
    const unsigned char ecPublicKey[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
    const struct {
        const char *what;
        std::string text;
        core::PemFinding finding;
        std::size_t line;    // of the block's BEGIN line
        std::string label;
        core::PemBreak broken;
        std::size_t brokenLine;
    } cases[] = {
        {"a key after text", "a\nb\n" + pem, core::PemFinding::Key, 3, "PUBLIC KEY", core::PemBreak::None, 0},
        {"no block", "text\n", core::PemFinding::NoBlock, 0, "", core::PemBreak::None, 0},
        {"only other blocks", testdata::readFile(testdata::keyPath("rsa2048-cert.pem")), core::PemFinding::NoBlock,
         1, "CERTIFICATE", core::PemBreak::None, 0},
        {"a block without its END line", "x\n" + key.with(key.body).substr(0, 200), core::PemFinding::BrokenBlock,
         2, "PUBLIC KEY", core::PemBreak::TextEnds, 5},
        {"an END line of another label", key.with(key.body, {}, "-----END OTHER-----"),
         core::PemFinding::BrokenBlock, 1, "PUBLIC KEY", core::PemBreak::OtherEndLine, 9},
        {"bad base64", "-----BEGIN X-----\n!!!!\n-----END X-----\n" + pem, core::PemFinding::BrokenBlock, 1, "X",
         core::PemBreak::BadBase64, 3},
        {"an empty block", "-----BEGIN X-----\n-----END X-----\n", core::PemFinding::BrokenBlock, 1, "X",
         core::PemBreak::NoBase64, 2},
        {"two blank lines", key.with({"", ""}), core::PemFinding::BrokenBlock, 1, "PUBLIC KEY",
         core::PemBreak::SecondBlankLine, 3},
        {"a header line", key.with(std::vector<std::string>{"Comment: x", ""} + key.body),
         core::PemFinding::HeaderLines, 1, "PUBLIC KEY", core::PemBreak::None, 0},
        {"an EC key", ecKey + pem, core::PemFinding::NotRsaKey, 1, "PUBLIC KEY", core::PemBreak::None, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        core::KeyBuffers buffers;
        const core::PemReading read =
            core::readPublicKeyPem(bytesOf(c.text), c.text.size(), core::LineEnds::AtLineFeed, buffers);
        EXPECT_EQ(static_cast<int>(read.finding), static_cast<int>(c.finding));
        EXPECT_EQ(read.block.line, c.line);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(read.label.data), read.label.size), c.label);
        EXPECT_EQ(static_cast<int>(read.broken), static_cast<int>(c.broken));
        EXPECT_EQ(read.brokenAt.line, c.brokenLine);
        if (c.finding == core::PemFinding::HeaderLines) {
            EXPECT_EQ(read.header, "Comment: x\n");
        }
        if (c.finding == core::PemFinding::NotRsaKey) {
            EXPECT_EQ(static_cast<int>(read.key.finding), static_cast<int>(core::DerFinding::OtherAlgorithm));
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(read.key.algorithm.data), read.key.algorithm.size),
                      std::string(reinterpret_cast<const char *>(ecPublicKey), sizeof ecPublicKey));
        }
    }
}
