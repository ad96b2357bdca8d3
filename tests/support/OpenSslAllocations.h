#ifndef VARNEL_TESTS_OPENSSL_ALLOCATIONS_H
#define VARNEL_TESTS_OPENSSL_ALLOCATIONS_H

// Counts the blocks that OpenSSL holds, through its memory hooks. The hooks
// must be installed before OpenSSL allocates anything: first thing in main.

#include <cstdint>

namespace testalloc {

// Returns false when OpenSSL refuses (it has allocated already).
bool installCountingHooks();

// Blocks allocated through OpenSSL and not yet freed, on all threads.
std::int64_t liveBlocks();

// Allocates this thread's OpenSSL error state, which lives as long as the
// thread, so that it does not count as a leak of the first failing call.
void settleErrorState();

} // namespace testalloc

#endif
