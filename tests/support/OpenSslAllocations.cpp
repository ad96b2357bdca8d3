// SPDX-License-Identifier: Apache-2.0
#include "OpenSslAllocations.h"

#include <gtest/gtest.h>

#include <openssl/crypto.h>
#include <openssl/err.h>

#if !defined(_WIN32)
#include <dirent.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace testalloc {
namespace {

std::atomic<std::int64_t> live{0};

// The probe of this thread, if one is active.
struct ProbeState {
    bool active = false;
    std::int64_t count = 0;
    std::int64_t failAt = 0;
    bool failed = false;
};
thread_local ProbeState probe;

// Counts one allocation point of this thread; true when it is to fail.
bool failHere()
{
    if (!probe.active)
        return false;
    if (++probe.count != probe.failAt)
        return false;
    probe.failed = true;
    return true;
}

void *countingMalloc(std::size_t size, const char *, int)
{
    if (failHere())
        return nullptr;
    void *p = std::malloc(size);
    if (p)
        ++live;
    return p;
}

void *countingRealloc(void *old, std::size_t size, const char *, int)
{
    if (!old)
        return countingMalloc(size, nullptr, 0);
    if (size == 0) {
        std::free(old);
        --live;
        return nullptr;
    }
    // A failed realloc leaves the old block as it was.
    if (failHere())
        return nullptr;
    return std::realloc(old, size);
}

void countingFree(void *p, const char *, int)
{
    if (p) {
        --live;
        std::free(p);
    }
}

} // namespace

bool installCountingHooks()
{
    return CRYPTO_set_mem_functions(countingMalloc, countingRealloc, countingFree) == 1;
}

std::int64_t liveBlocks()
{
    return live.load();
}

void settleErrorState()
{
    ERR_put_error(ERR_LIB_USER, 0, 1, __FILE__, __LINE__);
    ERR_clear_error();
}

int runTestsWithCountingHooks(int argc, char **argv)
{
    if (!installCountingHooks()) {
        std::fprintf(stderr, "OpenSSL allocated before its memory hooks could be installed\n");
        return 1;
    }
    settleErrorState();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

int openFileDescriptors()
{
    int count = 0;
#if !defined(_WIN32)
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
#endif
    return count;
}

AllocationProbe::AllocationProbe(std::int64_t failAt)
{
    probe = ProbeState{true, 0, failAt, false};
}

AllocationProbe::~AllocationProbe()
{
    probe.active = false;
}

std::int64_t AllocationProbe::allocations() const
{
    return probe.count;
}

bool AllocationProbe::failed() const
{
    return probe.failed;
}

} // namespace testalloc
