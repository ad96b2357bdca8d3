// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TESTS_SUPPORT_THREADS_H
#define VARNEL_TESTS_SUPPORT_THREADS_H

// Many threads released at once, so that their calls overlap as much as the
// machine allows.

#include <atomic>
#include <thread>
#include <vector>

namespace testthreads {

// Starts `count` threads, each waiting until all have started, then runs
// `body(t)` on thread t (0 to count - 1) and returns when all have ended.
template <typename Body>
void runTogether(unsigned count, const Body &body)
{
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (unsigned t = 0; t < count; ++t) {
        threads.emplace_back([&go, &body, t] {
            while (!go)
                std::this_thread::yield();
            body(t);
        });
    }
    go = true;
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace testthreads

#endif
