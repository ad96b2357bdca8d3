// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TOKEN_BOUNDED_CALL_H
#define VARNEL_TOKEN_BOUNDED_CALL_H

// A call into code that may never return (a PKCS #11 module waiting for a
// device), with a bound on the wait: the work runs on a thread of its own,
// which owns everything it uses, and the caller waits for it at most `limit`.
// When the time runs out the thread is left to end whenever the module lets
// it: nothing can stop a thread that is inside a module safely. The library
// that holds the thread's code is then kept loaded for the rest of the
// process, so that a host that unloads it does not pull the code from under
// the thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace varnel {
namespace token {

// Makes the module (shared library or program) that holds this code stay
// loaded until the process ends.
void keepThisModuleLoaded();

// How many calls' threads are still running after their callers stopped
// waiting (counted up when a caller gives up, down when the thread's work
// ends).
std::atomic<int> &threadsLeftBehind();

// The result of `work()`, or nothing when it did not come within `limit`. An
// exception that `work` throws passes to the caller. Throws std::system_error
// when no thread can be started.
template <typename Work>
auto callWithin(std::chrono::milliseconds limit, Work work) -> std::optional<decltype(work())>
{
    using Result = decltype(work());
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool leftBehind = false;
        std::optional<Result> result;
        std::exception_ptr error;
    };
    const auto shared = std::make_shared<Shared>();
    std::thread thread([shared, work = std::move(work)]() mutable {
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            result.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->result = std::move(result);
        shared->error = error;
        shared->done = true;
        if (shared->leftBehind)
            --threadsLeftBehind();
        shared->finished.notify_one();
    });
    std::unique_lock<std::mutex> lock(shared->mutex);
    const bool done = shared->finished.wait_for(lock, limit, [&] { return shared->done; });
    if (!done) {
        shared->leftBehind = true;
        ++threadsLeftBehind();
        lock.unlock();
        keepThisModuleLoaded();
        thread.detach();
        return std::nullopt;
    }
    lock.unlock();
    thread.join();
    if (shared->error)
        std::rethrow_exception(shared->error);
    return std::move(shared->result);
}

} // namespace token
} // namespace varnel

#endif
