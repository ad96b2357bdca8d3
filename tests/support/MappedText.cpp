// SPDX-License-Identifier: Apache-2.0
#include "MappedText.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace testdata {

MappedText::MappedText(std::size_t size, const std::string &head, const std::string &tail, bool lines)
{
    if (sizeof(void *) < 8) {
        problem_ = "the address space cannot hold gigabytes of text";
        return;
    }
    const std::size_t chunks = std::max<std::size_t>(2, (size + kChunk - 1) / kChunk);
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    mapped_ = chunks * kChunk + page;
    area_ = mmap(nullptr, mapped_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area_ == MAP_FAILED) {
        area_ = nullptr;
        problem_ = "cannot reserve the address space";
        return;
    }
    char name[] = "/tmp/varnel-test-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        problem_ = "cannot make the chunk file";
        return;
    }
    unlink(name);
    // Chunk 0: head and filler; chunk 1: filler; chunk 2: filler and tail.
    char *file = nullptr;
    if (ftruncate(fd, static_cast<off_t>(3 * kChunk)) == 0)
        file = static_cast<char *>(mmap(nullptr, 3 * kChunk, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    if (!file || file == MAP_FAILED) {
        close(fd);
        problem_ = "cannot write the chunk file";
        return;
    }
    for (std::size_t i = 0; i < 3 * kChunk; ++i)
        file[i] = lines && i % 64 == 63 ? '\n' : 'A';
    std::memcpy(file, head.data(), head.size());
    std::memcpy(file + 3 * kChunk - tail.size(), tail.data(), tail.size());
    munmap(file, 3 * kChunk);

    char *const bytes = static_cast<char *>(area_);
    for (std::size_t i = 0; i < chunks; ++i) {
        const std::size_t which = i == 0 ? 0 : i + 1 == chunks ? 2 : 1;
        if (mmap(bytes + i * kChunk, kChunk, PROT_READ, MAP_SHARED | MAP_FIXED, fd,
                 static_cast<off_t>(which * kChunk)) == MAP_FAILED) {
            close(fd);
            problem_ = "cannot map the chunks";
            return;
        }
    }
    close(fd);
    data_ = bytes;
}

MappedText::~MappedText()
{
    if (area_)
        munmap(area_, mapped_);
}

} // namespace testdata
