// Several threads hashing at once all get the right answers.

#include "TestData.h"

#include <KeyHashHelper.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 60; ++i) {
                const Job &job = jobs[(t + static_cast<unsigned>(i)) % jobs.size()];
                const QString fromBuffer = KeyHashHelper::getKeyHashFromBinaryKey(
                    job.pem.data(), static_cast<unsigned int>(job.pem.size()));
                const QString fromFile = KeyHashHelper::getKeyHash(QString::fromStdString(job.path));
                if (fromBuffer != job.expected || fromFile != job.expected)
                    ++wrong;
            }
        });
    }
    go = true;
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
