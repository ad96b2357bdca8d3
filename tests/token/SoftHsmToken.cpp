// SPDX-License-Identifier: Apache-2.0
#include "SoftHsmToken.h"

#include "OpenSslOwners.h"
#include "TempFolder.h"
#include "TestData.h"

#include <p11-kit/pkcs11.h>

#include <openssl/ec.h>
#include <openssl/pem.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <glob.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace testtoken {
namespace {

constexpr char kSoPin[] = "31415926";
constexpr char kSpareLabel[] = "varnel-spare";
constexpr char kSparePin[] = "2718";
constexpr char kRegistration[] = "/usr/share/p11-kit/modules/softhsm2.module";

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const BIGNUM *n)
{
    Bytes bytes(static_cast<std::size_t>(BN_num_bytes(n)));
    BN_bn2bin(n, bytes.data());
    return bytes;
}

Bytes bytesOf(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

varnel::EvpPkeyPtr readKey(const std::string &path, bool privateKey)
{
    const std::string pem = testdata::readFile(path);
    const varnel::BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    EVP_PKEY *key = privateKey ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                               : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
    if (!key)
        throw std::runtime_error("cannot read the test key " + path);
    return varnel::EvpPkeyPtr(key);
}

// The attributes of one object to make, with storage for their values.
class Template {
public:
    Template &add(CK_ATTRIBUTE_TYPE type, Bytes value)
    {
        values_.push_back(std::make_unique<Bytes>(std::move(value)));
        attributes_.push_back({type, values_.back()->data(), values_.back()->size()});
        return *this;
    }
    Template &number(CK_ATTRIBUTE_TYPE type, CK_ULONG value)
    {
        Bytes bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        return add(type, std::move(bytes));
    }
    Template &flag(CK_ATTRIBUTE_TYPE type, bool value)
    {
        return add(type, Bytes{static_cast<unsigned char>(value ? CK_TRUE : CK_FALSE)});
    }
    Template &text(CK_ATTRIBUTE_TYPE type, const std::string &value) { return add(type, bytesOf(value)); }
    Template &labelled(CK_OBJECT_CLASS objectClass, const std::string &label, const Bytes &id, bool isPrivate)
    {
        number(CKA_CLASS, objectClass).flag(CKA_TOKEN, true).flag(CKA_PRIVATE, isPrivate).text(CKA_LABEL, label);
        return id.empty() ? *this : add(CKA_ID, id);
    }

    CK_ATTRIBUTE *data() { return attributes_.data(); }
    CK_ULONG size() const { return attributes_.size(); }

private:
    std::vector<std::unique_ptr<Bytes>> values_;
    std::vector<CK_ATTRIBUTE> attributes_;
};

Template rsaPublicKey(const std::string &label, const Bytes &id, const RSA *rsa)
{
    const BIGNUM *n = nullptr, *e = nullptr;
    RSA_get0_key(rsa, &n, &e, nullptr);
    Template t;
    t.labelled(CKO_PUBLIC_KEY, label, id, false).number(CKA_KEY_TYPE, CKK_RSA);
    t.add(CKA_MODULUS, bytesOf(n)).add(CKA_PUBLIC_EXPONENT, bytesOf(e));
    return t;
}

Template rsaPrivateKey(const std::string &label, const Bytes &id, const RSA *rsa)
{
    const BIGNUM *n = nullptr, *e = nullptr, *d = nullptr, *p = nullptr, *q = nullptr;
    const BIGNUM *dp = nullptr, *dq = nullptr, *qi = nullptr;
    RSA_get0_key(rsa, &n, &e, &d);
    RSA_get0_factors(rsa, &p, &q);
    RSA_get0_crt_params(rsa, &dp, &dq, &qi);
    Template t;
    t.labelled(CKO_PRIVATE_KEY, label, id, true).number(CKA_KEY_TYPE, CKK_RSA).flag(CKA_SENSITIVE, true);
    t.add(CKA_MODULUS, bytesOf(n)).add(CKA_PUBLIC_EXPONENT, bytesOf(e)).add(CKA_PRIVATE_EXPONENT, bytesOf(d));
    t.add(CKA_PRIME_1, bytesOf(p)).add(CKA_PRIME_2, bytesOf(q));
    t.add(CKA_EXPONENT_1, bytesOf(dp)).add(CKA_EXPONENT_2, bytesOf(dq)).add(CKA_COEFFICIENT, bytesOf(qi));
    return t;
}

Template ecPublicKey(const std::string &label, const Bytes &id, const EC_KEY *ec)
{
    const EC_GROUP *group = EC_KEY_get0_group(ec);
    const ASN1_OBJECT *curve = OBJ_nid2obj(EC_GROUP_get_curve_name(group));
    Bytes params(static_cast<std::size_t>(i2d_ASN1_OBJECT(curve, nullptr)));
    unsigned char *out = params.data();
    i2d_ASN1_OBJECT(curve, &out);
    Bytes point(EC_POINT_point2oct(group, EC_KEY_get0_public_key(ec), POINT_CONVERSION_UNCOMPRESSED, nullptr, 0,
                                   nullptr));
    EC_POINT_point2oct(group, EC_KEY_get0_public_key(ec), POINT_CONVERSION_UNCOMPRESSED, point.data(), point.size(),
                       nullptr);
    // CKA_EC_POINT is the DER OCTET STRING of the point (65 bytes: one length byte).
    point.insert(point.begin(), {0x04, static_cast<unsigned char>(point.size())});
    Template t;
    t.labelled(CKO_PUBLIC_KEY, label, id, false).number(CKA_KEY_TYPE, CKK_EC);
    t.add(CKA_EC_PARAMS, params).add(CKA_EC_POINT, point);
    return t;
}

Template certificate(const std::string &label, const Bytes &id, const std::string &derPath)
{
    const std::string der = testdata::readFile(derPath);
    const auto *p = reinterpret_cast<const unsigned char *>(der.data());
    const std::unique_ptr<X509, decltype(&X509_free)> x509(d2i_X509(nullptr, &p, static_cast<long>(der.size())),
                                                           &X509_free);
    if (!x509)
        throw std::runtime_error("cannot read the test certificate " + derPath);
    Bytes subject(static_cast<std::size_t>(i2d_X509_NAME(X509_get_subject_name(x509.get()), nullptr)));
    unsigned char *out = subject.data();
    i2d_X509_NAME(X509_get_subject_name(x509.get()), &out);
    Template t;
    t.labelled(CKO_CERTIFICATE, label, id, false).number(CKA_CERTIFICATE_TYPE, CKC_X_509);
    t.add(CKA_SUBJECT, subject).add(CKA_VALUE, bytesOf(der));
    return t;
}

// The module's functions while the token is made.
class Module {
public:
    explicit Module(const std::string &path)
    {
        library_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library_)
            throw std::runtime_error("cannot load " + path);
        auto getList = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(library_, "C_GetFunctionList"));
        if (!getList || getList(&f_) != CKR_OK)
            throw std::runtime_error(path + " gives no function list");
        check(f_->C_Initialize(nullptr), "C_Initialize");
    }
    ~Module()
    {
        if (session_)
            f_->C_CloseSession(session_);
        f_->C_Finalize(nullptr);
        ::dlclose(library_);
    }
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;

    static void check(CK_RV rv, const char *what)
    {
        if (rv != CKR_OK)
            throw std::runtime_error(std::string(what) + " failed: 0x" + std::to_string(rv));
    }

    // The slot of the token labelled `label`, or of the first token not
    // initialised when `label` is empty.
    CK_SLOT_ID slotOf(const std::string &label)
    {
        CK_ULONG count = 0;
        check(f_->C_GetSlotList(CK_TRUE, nullptr, &count), "C_GetSlotList");
        std::vector<CK_SLOT_ID> slotIds(count);
        check(f_->C_GetSlotList(CK_TRUE, slotIds.data(), &count), "C_GetSlotList");
        for (CK_ULONG i = 0; i < count; ++i) {
            CK_TOKEN_INFO info;
            check(f_->C_GetTokenInfo(slotIds[i], &info), "C_GetTokenInfo");
            const bool initialized = info.flags & CKF_TOKEN_INITIALIZED;
            std::string tokenLabel(reinterpret_cast<const char *>(info.label), sizeof info.label);
            tokenLabel.erase(tokenLabel.find_last_not_of(' ') + 1);
            if (label.empty() ? !initialized : initialized && tokenLabel == label)
                return slotIds[i];
        }
        throw std::runtime_error("no token " + label);
    }

    // A new token with a user PIN, logged in to as its user.
    void makeToken(const std::string &tokenLabel, const std::string &pin)
    {
        if (session_)
            f_->C_CloseSession(session_);
        session_ = 0;
        CK_UTF8CHAR label[32];
        std::memset(label, ' ', sizeof label);
        std::memcpy(label, tokenLabel.data(), tokenLabel.size());
        auto *soPin = reinterpret_cast<CK_UTF8CHAR *>(const_cast<char *>(kSoPin));
        auto *userPin = reinterpret_cast<CK_UTF8CHAR *>(const_cast<char *>(pin.data()));
        check(f_->C_InitToken(slotOf(""), soPin, sizeof kSoPin - 1, label), "C_InitToken");
        // SoftHSM2 gives the token a slot of its own once it is initialised.
        const CK_SLOT_ID slot = slotOf(tokenLabel);
        check(f_->C_OpenSession(slot, CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &session_),
              "C_OpenSession");
        check(f_->C_Login(session_, CKU_SO, soPin, sizeof kSoPin - 1), "C_Login (SO)");
        check(f_->C_InitPIN(session_, userPin, pin.size()), "C_InitPIN");
        check(f_->C_Logout(session_), "C_Logout");
        check(f_->C_Login(session_, CKU_USER, userPin, pin.size()), "C_Login (user)");
    }

    void create(Template t)
    {
        CK_OBJECT_HANDLE object = 0;
        check(f_->C_CreateObject(session_, t.data(), t.size(), &object), "C_CreateObject");
    }

private:
    void *library_ = nullptr;
    CK_FUNCTION_LIST *f_ = nullptr;
    CK_SESSION_HANDLE session_ = 0;
};

void makeToken(const std::string &modulePath)
{
    Module module(modulePath);
    module.makeToken(kSpareLabel, kSparePin);
    module.makeToken(kTokenLabel, kUserPin);
    const varnel::EvpPkeyPtr pair = readKey(testdata::keyPath("rsa2048-private.pem"), true);
    const RSA *rsa = EVP_PKEY_get0_RSA(pair.get());
    module.create(rsaPublicKey("firmware", {0x01}, rsa));
    module.create(rsaPrivateKey("firmware", {0x01}, rsa));
    module.create(certificate("firmware", {0x01}, testdata::keyPath("rsa2048-cert.der")));
    module.create(certificate("signing-cert", {0x04}, testdata::keyPath("rsa2048-cert.der")));
    const varnel::EvpPkeyPtr hidden = readKey(testdata::keyPath("tests/data/reader/rsa-pss-2048-private.pem"), true);
    module.create(rsaPrivateKey("hidden", {0x05}, EVP_PKEY_get0_RSA(hidden.get())));
    const struct {
        const char *file;
        const char *label;
        unsigned char id;
    } publicKeys[] = {{"rsa2021.pem", "twin", 0x02}, {"rsa2024.pem", "twin", 0x03}, {"rsa4096.pem", "big", 0x06},
                      {"rsa1024.pem", "short", 0x07}};
    for (const auto &key : publicKeys) {
        const varnel::EvpPkeyPtr pkey = readKey(testdata::keyPath(key.file), false);
        module.create(rsaPublicKey(key.label, {key.id}, EVP_PKEY_get0_RSA(pkey.get())));
    }
    const varnel::EvpPkeyPtr ec = readKey(testdata::keyPath("ec-p256.pem"), false);
    module.create(ecPublicKey("ec", {0x08}, EVP_PKEY_get0_EC_KEY(ec.get())));
    Template notes;
    notes.labelled(CKO_DATA, "notes", {}, false).text(CKA_VALUE, "not a key");
    module.create(std::move(notes));
}

struct Token {
    testdata::TempFolder folder;
    std::string problem;

    Token()
    {
        try {
            const std::string tokens = folder.file("tokens");
            std::filesystem::create_directory(tokens);
            const std::string settings =
                "directories.tokendir = " + tokens + "\nobjectstore.backend = file\nlog.level = ERROR\n";
            const std::string conf = folder.write("softhsm2.conf", settings);
            ::setenv("SOFTHSM2_CONF", conf.c_str(), 1);
            makeToken(softHsmModule());
        } catch (const std::exception &error) {
            problem = std::string("the test token cannot be made: ") + error.what();
        }
    }
};

const Token &token()
{
    static const Token made;
    return made;
}

} // namespace

std::string softHsmModule()
{
    std::ifstream registration(kRegistration);
    for (std::string line; std::getline(registration, line);) {
        if (line.rfind("module:", 0) == 0) {
            const std::string path = line.substr(line.find_first_not_of(" \t", 7));
            if (std::ifstream(path))
                return path;
        }
    }
    glob_t found{};
    std::string path;
    if (::glob("/usr/lib/*/softhsm/libsofthsm2.so", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
        path = found.gl_pathv[0];
    ::globfree(&found);
    if (path.empty() && std::ifstream("/usr/lib/softhsm/libsofthsm2.so"))
        path = "/usr/lib/softhsm/libsofthsm2.so";
    return path;
}

const std::string &tokenProblem()
{
    return token().problem;
}

const std::string &tokenFolder()
{
    return token().folder.path();
}

void TokenTest::SetUp()
{
    if (softHsmModule().empty())
        GTEST_SKIP() << "SoftHSM2 is not installed (scripts/install-deps.sh token)";
    ASSERT_EQ(tokenProblem(), "");
}

} // namespace testtoken
