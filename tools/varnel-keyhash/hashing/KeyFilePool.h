// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_KEY_FILE_POOL_H
#define VARNEL_KEYHASH_KEY_FILE_POOL_H

// Key files hashed on a pool of threads. Each file's outcome is asked for in
// the order that the tool reports in, so what is written and told stays as
// one thread would write it: the threads only read and hash, and every
// message and output line comes from the thread that asks. With one thread
// none is started: a file is read and hashed when its outcome is asked for,
// one after the other; so is the key of a pkcs11: URI with any number.

#include "hashing/KeyOutcome.h"
#include "reading/KeyReader.h"
#include "system/FileNames.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace varnel {

// An outcome that is being made; get() waits for it (and passes on the
// std::bad_alloc of a thread that ran out of memory).
using PendingOutcome = std::shared_future<SharedOutcome>;

class KeyFilePool {
public:
    // Starts `threads` threads, none for one.
    explicit KeyFilePool(unsigned threads);
    // Drops the files that no thread has begun and waits for the threads.
    ~KeyFilePool();
    KeyFilePool(const KeyFilePool &) = delete;
    KeyFilePool &operator=(const KeyFilePool &) = delete;

    // The keys of `file` (hashNamedInput): every key, or the first one alone.
    PendingOutcome hash(const FileName &file, bool all);

    // The number of files that may be asked for ahead of the one the tool
    // reports on, a few for each thread: this bounds the memory that
    // outcomes waiting to be reported take.
    std::size_t filesAhead() const { return threads_.empty() ? 0 : 2 * threads_.size(); }

private:
    using Task = std::packaged_task<SharedOutcome(ReadBuffers &)>;
    void work();

    // Each thread reads with buffers of its own; without threads, and for
    // URIs, the inputs are read with these, by the thread that asks for
    // their outcomes.
    ReadBuffers buffers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace varnel

#endif
