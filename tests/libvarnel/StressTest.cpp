// SPDX-License-Identifier: Apache-2.0
// Many threads calling all key-source operations and the key hash computation
// at once, with good keys, keys whose Np does not fit, keys too long for the
// block and text that holds no readable key: every answer is right, the
// message is printed once for each call that meets a short key, and OpenSSL's
// blocks and the process's files are back where they were afterwards.
//
// The number of calls of each thread is VARNEL_STRESS_CALLS (default 2000, on
// Windows 500);
// the threads are as many as the machine has cores, and at least 16.

#include "OpenSslAllocations.h"
#include "TestData.h"
#include "Threads.h"

#include <KeyHashHelper.h>

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/pem.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using testdata::kNpMessage;

int callsPerThread()
{
    const char *value = std::getenv("VARNEL_STRESS_CALLS");
    const int calls = value ? std::atoi(value) : 0;
#if defined(_WIN32)
    // The Windows build runs its tests under Wine, where these calls cost ten
    // times as much on a machine with many cores.
    const int byDefault = 500;
#else
    const int byDefault = 2000;
#endif
    return calls > 0 ? calls : byDefault;
}

// Sends standard output to a temporary file while it lives.
class CapturedStdout {
public:
    CapturedStdout()
        : file_(std::tmpfile())
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        dup2(fileno(file_.get()), STDOUT_FILENO);
    }
    ~CapturedStdout() { restore(); }
    CapturedStdout(const CapturedStdout &) = delete;
    CapturedStdout &operator=(const CapturedStdout &) = delete;

    // Ends the capture and returns what was printed.
    std::string finish()
    {
        restore();
        std::string text;
        std::rewind(file_.get());
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file_.get())) > 0)
            text.append(chunk, got);
        return text;
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }

    varnel::FilePtr file_;
    int saved_ = -1;
};

struct Job {
    std::string path;
    std::string pem;
    QString expectedText;     // of both key sources
    varnel::RsaPtr key;       // parsed beforehand; null when unreadable
    int expectedResult = 0;   // of GeneratePublicKeyHashFromPublicKey
    std::string expectedHash; // its 16 bytes in hex, when it writes them
    bool prints = false;      // the key's Np does not fit its field
};

std::vector<Job> makeJobs()
{
    std::vector<Job> jobs;
    for (const char *name : {"rsa2048.pem", "rsa2021.pem", "rsa2047.pem", "rsa2020.pem", "rsa1024.pem",
                             "rsa3072.pem", "rsa2048-pkcs1.pem", "broken.pem", "ec-p256.pem"}) {
        Job job;
        job.path = testdata::keyPath(name);
        job.pem = testdata::readFile(job.path);
        const varnel::BioPtr stream(BIO_new_mem_buf(job.pem.data(), static_cast<int>(job.pem.size())));
        job.key.reset(PEM_read_bio_RSA_PUBKEY(stream.get(), nullptr, nullptr, nullptr));
        ERR_clear_error();
        const std::string expected = job.key ? testdata::expectedHashOf(name) : "refused:unreadable";
        if (expected.rfind("refused:", 0) != 0) {
            job.expectedText = QString::fromStdString(expected);
            job.expectedResult = KeyHashHelper::KeyHashWritten;
            job.expectedHash = expected;
        } else {
            job.expectedText = testdata::zeroText();
            job.prints = expected == "refused:np-too-large";
            job.expectedResult = !job.key ? KeyHashHelper::NullKey
                                 : job.prints ? KeyHashHelper::NpTooLarge
                                              : KeyHashHelper::ModulusTooLong;
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// One call of one of the three operations; true when its answer is right.
bool callIsRight(const Job &job, unsigned op)
{
    switch (op % 3) {
    case 0:
        return KeyHashHelper::getKeyHashFromBinaryKey(job.pem.data(), static_cast<unsigned int>(job.pem.size()))
               == job.expectedText;
    case 1:
        return KeyHashHelper::getKeyHash(QString::fromStdString(job.path)) == job.expectedText;
    default: {
        unsigned char buffer[KeyHashHelper::KeyHashSize] = {};
        unsigned char *keyHash = buffer;
        const int result = KeyHashHelper::GeneratePublicKeyHashFromPublicKey(job.key.get(), keyHash);
        const std::string hash = testdata::hexOf(buffer, sizeof buffer);
        return result == job.expectedResult
               && hash == (job.expectedHash.empty() ? std::string(32, '0') : job.expectedHash);
    }
    }
}

} // namespace

TEST(Stress, ManyThreadsAllOperationsMixedKeys)
{
    const std::vector<Job> jobs = makeJobs();
    const unsigned threadCount = std::max(16u, std::thread::hardware_concurrency());
    const int calls = callsPerThread();

    CapturedStdout out;
    // The first calls fill OpenSSL's process-wide caches for good.
    long expectedMessages = 0;
    for (const Job &job : jobs) {
        for (unsigned op = 0; op < 3; ++op) {
            EXPECT_TRUE(callIsRight(job, op)) << job.path << " operation " << op;
            expectedMessages += job.prints ? 1 : 0;
        }
    }
    ERR_clear_error();
    const std::int64_t blocks = testalloc::liveBlocks();
    const int files = testalloc::openFileDescriptors();

    std::atomic<long> wrong{0};
    std::atomic<long> messages{0};
    testthreads::runTogether(threadCount, [&](unsigned t) {
        long myWrong = 0;
        long myMessages = 0;
        for (int i = 0; i < calls; ++i) {
            // Threads walk the keys and operations out of step with each other.
            const unsigned step = t * 7u + static_cast<unsigned>(i);
            const Job &job = jobs[step % jobs.size()];
            const unsigned op = step / static_cast<unsigned>(jobs.size()) + t;
            if (!callIsRight(job, op))
                ++myWrong;
            myMessages += job.prints ? 1 : 0;
            // A host may clear the error queue between calls; the library never does.
            ERR_clear_error();
        }
        wrong += myWrong;
        messages += myMessages;
    });
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(testalloc::liveBlocks(), blocks);
    EXPECT_EQ(testalloc::openFileDescriptors(), files);

    const std::string printed = out.finish();
    expectedMessages += messages;
    // Every short key printed its one line, whole.
    std::string allMessages;
    allMessages.reserve(printed.size());
    for (long i = 0; i < expectedMessages; ++i)
        allMessages += kNpMessage;
    EXPECT_EQ(printed.size(), allMessages.size());
    EXPECT_TRUE(printed == allMessages);
    std::cout << threadCount << " threads, " << calls << " calls each" << std::endl;
}

int main(int argc, char **argv)
{
    return testalloc::runTestsWithCountingHooks(argc, argv);
}
