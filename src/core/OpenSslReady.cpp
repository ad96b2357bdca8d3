// SPDX-License-Identifier: Apache-2.0
#include "OpenSslReady.h"

#include <openssl/crypto.h>

#include <atomic>

namespace varnel {
namespace core {

namespace {
// Constant-initialised: nothing runs when the module is loaded.
std::atomic<bool> initialised{false};
} // namespace

bool openSslReady()
{
    if (initialised.load(std::memory_order_acquire)) {
        // With no options this only tells whether OpenSSL has been cleaned up
        // (then it answers 0, and the error it would raise finds no error
        // queue to go on); nothing else is done or touched.
        return OPENSSL_init_crypto(0, nullptr) == 1;
    }
    // OPENSSL_init_crypto runs each of its steps once, under its own locks,
    // so threads that race here all get the same answer.
    if (OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1)
        return false;
    initialised.store(true, std::memory_order_release);
    return true;
}

} // namespace core
} // namespace varnel
