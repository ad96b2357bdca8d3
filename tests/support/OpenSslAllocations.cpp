#include "OpenSslAllocations.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

#include <atomic>
#include <cstdlib>

namespace testalloc {
namespace {

std::atomic<std::int64_t> live{0};

void *countingMalloc(std::size_t size, const char *, int)
{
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

} // namespace testalloc
