// SPDX-License-Identifier: Apache-2.0
#include "TestData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testdata {
namespace {

const std::string kDataDir = VARNEL_TEST_DATA_DIR;

struct Tables {
    std::vector<ExpectedKey> keys;
    std::vector<ExpectedModulus> moduli;
    std::vector<ExpectedKey> inputs;
};

const Tables &tables()
{
    static const Tables parsed = [] {
        Tables t;
        std::istringstream in(readFile(kDataDir + "/expected.txt"));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string kind;
            fields >> kind;
            if (kind == "key") {
                ExpectedKey key;
                fields >> key.file >> key.expected;
                t.keys.push_back(key);
            } else if (kind == "modulus") {
                ExpectedModulus m;
                fields >> m.modulusHex >> m.npHex >> m.expected;
                t.moduli.push_back(m);
            } else if (kind == "input") {
                ExpectedKey input;
                fields >> input.file >> input.expected;
                t.inputs.push_back(input);
            }
        }
        if (t.keys.empty() || t.moduli.empty())
            throw std::runtime_error("expected.txt holds no cases");
        return t;
    }();
    return parsed;
}

} // namespace

std::string keyPath(const std::string &name)
{
    if (name.find('/') != std::string::npos)
        return kDataDir + "/../../" + name;
    return kDataDir + "/keys/" + name;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string withLineEnds(const std::string &text, const std::string &lineEnd)
{
    std::string out;
    for (const char c : text)
        out += c == '\n' ? lineEnd : std::string(1, c);
    return out;
}

QString zeroText()
{
    return QString(32, QLatin1Char('0'));
}

const std::vector<ExpectedKey> &expectedKeys()
{
    return tables().keys;
}

const std::vector<ExpectedModulus> &expectedModuli()
{
    return tables().moduli;
}

std::string expectedHashOf(const std::string &file)
{
    for (const ExpectedKey &key : expectedKeys()) {
        if (key.file == file)
            return key.expected;
    }
    ADD_FAILURE() << file << " is not in expected.txt";
    return {};
}

std::string expectedHashOfInput(const std::string &file)
{
    for (const ExpectedKey &input : tables().inputs) {
        if (input.file == file)
            return input.expected;
    }
    ADD_FAILURE() << file << " is not an input in expected.txt";
    return {};
}

varnel::BignumPtr bignumFromHex(const std::string &hex)
{
    BIGNUM *bn = nullptr;
    if (!BN_hex2bn(&bn, hex.c_str()))
        throw std::runtime_error("bad hex number");
    return varnel::BignumPtr(bn);
}

std::string hexOf(const BIGNUM *bn)
{
    const varnel::OpenSslMemPtr<char> text(BN_bn2hex(bn));
    return text ? std::string(text.get()) : std::string();
}

varnel::RsaPtr rsaWithModulus(const std::string &modulusHex, unsigned long exponent)
{
    varnel::RsaPtr rsa(RSA_new());
    varnel::BignumPtr n = bignumFromHex(modulusHex);
    varnel::BignumPtr e(BN_new());
    if (!rsa || !e || !BN_set_word(e.get(), exponent) || !RSA_set0_key(rsa.get(), n.get(), e.get(), nullptr))
        throw std::runtime_error("cannot make an RSA key");
    (void)n.release(); // now owned by the key
    (void)e.release();
    return rsa;
}

std::string hexOf(const unsigned char *bytes, std::size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace testdata
