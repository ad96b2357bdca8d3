// SPDX-License-Identifier: Apache-2.0
// Put in front of the C library by LD_PRELOAD, for the tool's tests: counts
// the stat, open and read calls that go to files whose path holds
// "counted-", and writes the counts to the file that VARNEL_COUNTED_CALLS
// names when the program ends, as "stat N open N read N". Each call is
// passed on unchanged.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr int kMaxFd = 4096;
std::atomic<bool> counted[kMaxFd];
std::atomic<int> stats{0};
std::atomic<int> opens{0};
std::atomic<int> reads{0};

bool isCounted(const char *path)
{
    return path && std::strstr(path, "counted-");
}

template <typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

struct Report {
    ~Report()
    {
        if (const char *file = std::getenv("VARNEL_COUNTED_CALLS")) {
            if (std::FILE *out = std::fopen(file, "w")) {
                std::fprintf(out, "stat %d open %d read %d", stats.load(), opens.load(), reads.load());
                std::fclose(out);
            }
        }
    }
} report;

} // namespace

extern "C" int stat(const char *path, struct stat *status)
{
    if (isCounted(path))
        ++stats;
    static const auto real = next<int (*)(const char *, struct stat *)>("stat");
    return real(path, status);
}

extern "C" int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    static const auto real = next<int (*)(const char *, int, ...)>("open");
    const int fd = real(path, flags, mode);
    if (fd >= 0 && fd < kMaxFd) {
        counted[fd] = isCounted(path);
        if (isCounted(path))
            ++opens;
    }
    return fd;
}

extern "C" ssize_t read(int fd, void *buffer, size_t size)
{
    if (fd >= 0 && fd < kMaxFd && counted[fd])
        ++reads;
    static const auto real = next<ssize_t (*)(int, void *, size_t)>("read");
    return real(fd, buffer, size);
}

extern "C" int close(int fd)
{
    if (fd >= 0 && fd < kMaxFd)
        counted[fd] = false;
    static const auto real = next<int (*)(int)>("close");
    return real(fd);
}
