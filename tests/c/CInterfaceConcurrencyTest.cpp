// SPDX-License-Identifier: Apache-2.0
// The C interface from many threads at once: every thread gets the
// independent answers, from the first call of the process on.

#include "CInterfaceCalls.h"
#include "OpenSslOwners.h"
#include "TestData.h"
#include "Threads.h"

#include <varnel.h>

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/pem.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Job {
    testcapi::Call call;
    varnel_status status;
    std::string hashHex; // when status is VARNEL_OK
};

// Runs every job on each of many threads, all released at once, and counts
// the answers that differ from the expected ones.
int wrongAnswers(const std::vector<Job> &jobs)
{
    const unsigned threadCount = std::max(16u, std::thread::hardware_concurrency());
    std::atomic<int> wrong{0};
    testthreads::runTogether(threadCount, [&](unsigned t) {
        for (std::size_t i = 0; i < 4 * jobs.size(); ++i) {
            const Job &job = jobs[(t + i) % jobs.size()];
            const testcapi::Outcome outcome = testcapi::runBoth(job.call);
            if (outcome.status != job.status || outcome.blockStatus != job.status
                || outcome.hashHex != job.hashHex || outcome.blockDigestHex != job.hashHex)
                ++wrong;
        }
    });
    return wrong;
}

} // namespace

// No call before the threads: they race to the process's first use of
// OpenSSL.
TEST(CInterfaceConcurrency, ThreadsFromTheFirstCallOnAgree)
{
    std::vector<std::string> pems;
    std::vector<Job> jobs;
    const struct {
        const char *file;
        varnel_status status;
    } files[] = {
        {"rsa2048.pem", VARNEL_OK},
        {"rsa2021.pem", VARNEL_OK},
        {"rsa1024.pem", VARNEL_ERR_MODULUS_TOO_SHORT},
        {"rsa4096.pem", VARNEL_ERR_MODULUS_TOO_LONG},
        {"rsa2048-pkcs1.pem", VARNEL_ERR_NO_RSA_KEY},
        {"rsa2048-encrypted-headers.pem", VARNEL_ERR_ENCRYPTED},
    };
    pems.reserve(std::size(files));
    for (const auto &file : files) {
        const std::string path = testdata::keyPath(file.file);
        const std::string hash = file.status == VARNEL_OK ? testdata::expectedHashOf(file.file) : "";
        pems.push_back(testdata::readFile(path));
        jobs.push_back({testcapi::fileCall(path), file.status, hash});
        jobs.push_back({testcapi::pemCall(pems.back()), file.status, hash});
    }
    const std::string der = testdata::readFile(testdata::keyPath("rsa2048.der"));
    jobs.push_back({testcapi::derCall(der), VARNEL_OK, testdata::expectedHashOf("rsa2048.pem")});
    EXPECT_EQ(wrongAnswers(jobs), 0);
}

// One key object of the host, read by many threads at once, and moduli.
TEST(CInterfaceConcurrency, SharedKeyObjectAndModuli)
{
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    const varnel::BioPtr stream(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    const varnel::EvpPkeyPtr key(PEM_read_bio_PUBKEY(stream.get(), nullptr, nullptr, nullptr));
    ASSERT_TRUE(key);
    std::vector<Job> jobs = {{testcapi::pkeyCall(key.get()), VARNEL_OK, testdata::expectedHashOf("rsa2048.pem")}};
    std::vector<std::vector<unsigned char>> moduli;
    moduli.reserve(testdata::expectedModuli().size());
    for (const testdata::ExpectedModulus &m : testdata::expectedModuli()) {
        const varnel::BignumPtr n = testdata::bignumFromHex(m.modulusHex);
        moduli.emplace_back(static_cast<std::size_t>(BN_num_bytes(n.get())));
        BN_bn2bin(n.get(), moduli.back().data());
        const varnel_status status = m.hashable() ? VARNEL_OK
                                     : m.expected == "refused:np-too-large" ? VARNEL_ERR_MODULUS_TOO_SHORT
                                                                            : VARNEL_ERR_MODULUS_TOO_LONG;
        jobs.push_back({testcapi::modulusCall(moduli.back().data(), moduli.back().size()), status,
                        m.hashable() ? m.expected : ""});
    }
    EXPECT_EQ(wrongAnswers(jobs), 0);
}
