// SPDX-License-Identifier: Apache-2.0
// Several threads hashing at once all get the right answers.

#include "TestData.h"
#include "Threads.h"

#include <KeyHashHelper.h>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/objects.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

TEST(Concurrency, ThreadsHashingAtOnceAgree)
{
    struct Job {
        std::string path;
        std::string pem;
        QString expected;
    };
    std::vector<Job> jobs;
    // Keys with a hash, one too long for it, and two that cannot be read.
    for (const char *name : {"rsa2048.pem", "rsa2021.pem", "rsa3072.pem"}) {
        const std::string path = testdata::keyPath(name);
        const std::string expected = testdata::expectedHashOf(name);
        jobs.push_back({path, testdata::readFile(path),
                        expected.rfind("refused:", 0) == 0 ? testdata::zeroText()
                                                           : QString::fromStdString(expected)});
    }
    for (const char *name : {"rsa2048-pkcs1.pem", "broken.pem"}) {
        const std::string path = testdata::keyPath(name);
        jobs.push_back({path, testdata::readFile(path), testdata::zeroText()});
    }

    const unsigned threadCount = std::max(8u, std::thread::hardware_concurrency());
    std::atomic<int> wrong{0};
    testthreads::runTogether(threadCount, [&](unsigned t) {
        for (int i = 0; i < 60; ++i) {
            const Job &job = jobs[(t + static_cast<unsigned>(i)) % jobs.size()];
            const QString fromBuffer = KeyHashHelper::getKeyHashFromBinaryKey(
                job.pem.data(), static_cast<unsigned int>(job.pem.size()));
            const QString fromFile = KeyHashHelper::getKeyHash(QString::fromStdString(job.path));
            if (fromBuffer != job.expected || fromFile != job.expected)
                ++wrong;
        }
    });
    EXPECT_EQ(wrong.load(), 0);
}

namespace {

// The cipher that the names lead to in OpenSSL's table, looked up there
// alone (no alias search, no loading of OpenSSL's own ciphers).
const void *registeredUnder(const char *name)
{
    return OBJ_NAME_get(name, OBJ_NAME_TYPE_CIPHER_METH);
}

void countName(const OBJ_NAME *name, void *total)
{
    *static_cast<std::size_t *>(total) += std::strlen(name->name);
}

} // namespace

// Every call leaves AES-256-CBC registered by both of its names, also when a
// host has taken them out of the table.
TEST(CipherRegistration, NamesLeadToAes256CbcAfterEveryCall)
{
    const EVP_CIPHER *aes = EVP_aes_256_cbc();
    for (const char *removed : {"AES-256-CBC", "aes-256-cbc"}) {
        SCOPED_TRACE(removed);
        OBJ_NAME_remove(removed, OBJ_NAME_TYPE_CIPHER_METH);
        unsigned char buffer[16];
        unsigned char *keyHash = buffer;
        KeyHashHelper::GeneratePublicKeyHashFromPublicKey(nullptr, keyHash);
        EXPECT_EQ(registeredUnder("AES-256-CBC"), static_cast<const void *>(aes));
        EXPECT_EQ(registeredUnder("aes-256-cbc"), static_cast<const void *>(aes));
    }
}

// A host thread that lists OpenSSL's ciphers (as TLS stacks and diagnostic
// screens do) while other threads hash reads only entries that stay alive.
// OpenSSL fills its cipher table once, at the first look-up; the listing here
// also walks the raw name table, which no once-lock guards, so the table is
// filled before it starts. What must not happen is a rewrite on every call.
TEST(Concurrency, ListingCiphersWhileOthersHash)
{
    ASSERT_NE(EVP_get_cipherbyname("AES-256-CBC"), nullptr);
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    const QString expected = QString::fromStdString(testdata::expectedHashOf("rsa2048.pem"));
    std::atomic<int> hashersLeft{4};
    std::atomic<int> wrong{0};
    std::size_t listed = 0;
    std::thread lister([&] {
        do {
            OBJ_NAME_do_all_sorted(OBJ_NAME_TYPE_CIPHER_METH, countName, &listed);
            EVP_CIPHER_do_all_sorted([](const EVP_CIPHER *, const char *from, const char *, void *total) {
                *static_cast<std::size_t *>(total) += std::strlen(from);
            }, &listed);
        } while (hashersLeft > 0);
    });
    std::vector<std::thread> hashers;
    for (int t = 0; t < 4; ++t) {
        hashers.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                unsigned char buffer[16];
                unsigned char *keyHash = buffer;
                KeyHashHelper::GeneratePublicKeyHashFromPublicKey(nullptr, keyHash);
                if (i % 100 == 0 && KeyHashHelper::getKeyHashFromBinaryKey(pem.data(), static_cast<unsigned int>(pem.size())) != expected)
                    ++wrong;
            }
            --hashersLeft;
        });
    }
    for (std::thread &hasher : hashers)
        hasher.join();
    lister.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(listed, 0u);
}
