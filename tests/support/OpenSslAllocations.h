// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TESTS_OPENSSL_ALLOCATIONS_H
#define VARNEL_TESTS_OPENSSL_ALLOCATIONS_H

// Counts the blocks that OpenSSL holds, through its memory hooks, and can make
// one chosen allocation of the calling thread fail. The hooks must be
// installed before OpenSSL allocates anything: first thing in main.

#include <cstdint>

namespace testalloc {

// Returns false when OpenSSL refuses (it has allocated already).
bool installCountingHooks();

// Blocks allocated through OpenSSL and not yet freed, on all threads.
std::int64_t liveBlocks();

// Allocates this thread's OpenSSL error state, which lives as long as the
// thread, so that it does not count as a leak of the first failing call.
void settleErrorState();

// The main of a test program that counts OpenSSL's blocks: installs the hooks
// before anything else, settles the main thread's error state and runs the
// tests.
int runTestsWithCountingHooks(int argc, char **argv);

// Open file descriptors of the process, from /proc/self/fd; 0 where there is
// no such folder.
int openFileDescriptors();

// While it lives, counts the allocation points (malloc, and realloc of a
// block) that OpenSSL reaches on the thread that made it, and makes the
// `failAt`-th of them (from 1) fail as if memory had run out; 0 fails none.
// Allocations of other threads are neither counted nor failed.
class AllocationProbe {
public:
    explicit AllocationProbe(std::int64_t failAt = 0);
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe &) = delete;
    AllocationProbe &operator=(const AllocationProbe &) = delete;

    std::int64_t allocations() const;
    // True once the chosen allocation has been failed.
    bool failed() const;
};

} // namespace testalloc

#endif
