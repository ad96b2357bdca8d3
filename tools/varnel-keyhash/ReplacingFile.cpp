// SPDX-License-Identifier: Apache-2.0
#include "ReplacingFile.h"

#include "FileNames.h"

#if defined(_WIN32)
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace varnel {

namespace {
constexpr char kNotARegularFile[] =
    "not a regular file, which is all -o replaces (redirect standard output to a pipe or device)";
} // namespace

#if defined(_WIN32)

struct ReplacingFile::State {
    explicit State(const QString &target) : file(target) {}
    QSaveFile file;
};

ReplacingFile::ReplacingFile(const QString &target) : state_(std::make_unique<State>(target)) {}

ReplacingFile::~ReplacingFile() = default; // QSaveFile removes an uncommitted file

bool ReplacingFile::open(std::string &why)
{
    const QFileInfo target(state_->file.fileName());
    if (target.exists() && !target.isFile()) {
        why = target.isDir() ? "is a directory" : kNotARegularFile;
        return false;
    }
    if (state_->file.open(QIODevice::WriteOnly))
        return true;
    why = state_->file.errorString().toStdString();
    return false;
}

bool ReplacingFile::write(const unsigned char *data, std::size_t size, std::string &why)
{
    if (state_->file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size))
        == static_cast<qint64>(size))
        return true;
    why = state_->file.errorString().toStdString();
    return false;
}

bool ReplacingFile::commit(std::string &why)
{
    if (state_->file.commit())
        return true;
    why = state_->file.errorString().toStdString();
    return false;
}

void ReplacingFile::cancel()
{
    state_->file.cancelWriting();
}

#else

struct ReplacingFile::State {
    std::string target;
    std::string temporary; // empty when there is none
    int fd = -1;

    void drop()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!temporary.empty())
            ::unlink(temporary.c_str());
        temporary.clear();
    }
};

ReplacingFile::ReplacingFile(const QString &target) : state_(std::make_unique<State>())
{
    state_->target = nameBytes(target);
}

ReplacingFile::~ReplacingFile()
{
    state_->drop();
}

bool ReplacingFile::open(std::string &why)
{
    State &s = *state_;
    // A symbolic link stays: the file it names is replaced.
    struct stat status;
    const bool exists = ::stat(s.target.c_str(), &status) == 0;
    if (exists) {
        if (S_ISDIR(status.st_mode)) {
            why = std::strerror(EISDIR);
            return false;
        }
        // The rename would put a regular file in the place of a FIFO or a
        // device (/dev/full, a terminal); output for those goes to
        // standard output instead.
        if (!S_ISREG(status.st_mode)) {
            why = kNotARegularFile;
            return false;
        }
        // A file that may not be written is not replaced either.
        if (::access(s.target.c_str(), W_OK) != 0) {
            why = std::strerror(errno);
            return false;
        }
        char resolved[PATH_MAX];
        if (::realpath(s.target.c_str(), resolved))
            s.target = resolved;
    }
    std::vector<char> name(s.target.begin(), s.target.end());
    for (const char c : std::string(".XXXXXX"))
        name.push_back(c);
    name.push_back('\0');
    s.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (s.fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    s.temporary = name.data();
    // The mode of the file it replaces, or that of a new file.
    mode_t mode = 0;
    if (exists) {
        mode = status.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(s.fd, mode) != 0) {
        why = std::strerror(errno);
        s.drop();
        return false;
    }
    return true;
}

bool ReplacingFile::write(const unsigned char *data, std::size_t size, std::string &why)
{
    while (size > 0) {
        const ssize_t written = ::write(state_->fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            why = std::strerror(written < 0 ? errno : ENOSPC);
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ReplacingFile::commit(std::string &why)
{
    State &s = *state_;
    const bool synced = ::fsync(s.fd) == 0;
    const int syncError = errno;
    const bool closed = ::close(s.fd) == 0;
    const int closeError = errno;
    s.fd = -1;
    if (!synced || !closed) {
        why = std::strerror(!synced ? syncError : closeError);
        s.drop();
        return false;
    }
    if (::rename(s.temporary.c_str(), s.target.c_str()) != 0) {
        why = std::strerror(errno);
        s.drop();
        return false;
    }
    s.temporary.clear();
    return true;
}

void ReplacingFile::cancel()
{
    state_->drop();
}

#endif

} // namespace varnel
