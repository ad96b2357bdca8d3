// SPDX-License-Identifier: Apache-2.0
#include "hashing/KeyFilePool.h"

#include "hashing/TokenKeys.h"

#include <openssl/err.h>

#include <functional>
#include <system_error>
#include <utility>

namespace varnel {

KeyFilePool::KeyFilePool(unsigned threads)
{
    if (threads <= 1)
        return;
    threads_.reserve(threads);
    try {
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back(&KeyFilePool::work, this);
    } catch (const std::system_error &) {
        // The system starts no more threads: those that started do the work
        // (and with none, it is done as it is asked for).
    }
}

KeyFilePool::~KeyFilePool()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

PendingOutcome KeyFilePool::hash(const FileName &file, bool all)
{
    auto hashed = [file, all](ReadBuffers &buffers) {
        return std::make_shared<const InputOutcome>(hashNamedInput(file, all, buffers));
    };
    // Keys in tokens are read one after the other, each when it is asked
    // for: searches at once would log in to a token and out of it under
    // each other, and a token is no faster for more of them.
    if (threads_.empty() || isTokenUri(file))
        return std::async(std::launch::deferred, std::move(hashed), std::ref(buffers_)).share();
    Task task(std::move(hashed));
    PendingOutcome outcome = task.get_future().share();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
    return outcome;
}

void KeyFilePool::work()
{
    ReadBuffers buffers;
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                break;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task(buffers);
    }
    // This thread's OpenSSL state, which it would otherwise keep until the
    // process ends.
    OPENSSL_thread_stop();
}

} // namespace varnel
