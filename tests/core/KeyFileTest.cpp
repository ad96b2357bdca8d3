// SPDX-License-Identifier: Apache-2.0
// What getKeyHash opens: only regular files, of a key file's size, under the
// very name it was given, and never for a child process of the host.

#include "TestData.h"

#include <KeyHashHelper.h>

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

namespace {

constexpr qint64 kSizeLimit = 16 << 20;

QString keyFile(const char *name = "rsa2048.pem")
{
    return QString::fromStdString(testdata::keyPath(name));
}

QString expectedText(const char *name = "rsa2048.pem")
{
    return QString::fromStdString(testdata::expectedHashOf(name));
}

// getKeyHash(path) on a thread of its own, or nothing when the call has not
// returned after a long time: it is waiting for something that never comes.
// The thread of such a call is left behind, blocked; any other is joined
// (under Wine, MinGW's threads now and then fail to start after detached
// ones have ended).
std::optional<QString> keyHashUnlessStuck(const QString &path)
{
    auto result = std::make_shared<std::promise<QString>>();
    std::future<QString> answer = result->get_future();
    std::thread call([result, path] { result->set_value(KeyHashHelper::getKeyHash(path)); });
    if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        call.detach();
        return std::nullopt;
    }
    call.join();
    return answer.get();
}

struct NotAFileCase {
    const char *what;
    QString path;
};

void expectNullTextFor(const std::vector<NotAFileCase> &cases)
{
    for (const NotAFileCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> result = keyHashUnlessStuck(c.path);
        if (!result)
            ADD_FAILURE() << "the call did not return";
        else
            EXPECT_TRUE(result->isNull()) << result->toStdString();
    }
}

// Runs getKeyHash(path) on another thread without pause until stopped.
class HashingThread {
public:
    explicit HashingThread(QString path)
        : thread_([this, path] {
              while (!stop_) {
                  KeyHashHelper::getKeyHash(path);
                  ++calls_;
              }
          })
    {
        while (calls_ == 0)
            std::this_thread::yield();
    }
    ~HashingThread()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> calls_{0};
    std::thread thread_;
};

} // namespace

// A key at the start of a file that is padded to the size limit is read; one
// byte more and the file is not read at all.
TEST(KeyFile, SizeLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        qint64 size;
        QString expected;
    } cases[] = {
        {kSizeLimit, expectedText()},
        {kSizeLimit + 1, testdata::zeroText()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const QString path = dir.filePath(QStringLiteral("padded-%1.pem").arg(c.size));
        ASSERT_TRUE(QFile::copy(keyFile(), path));
        QFile padded(path);
        ASSERT_TRUE(padded.resize(c.size));
        EXPECT_EQ(KeyHashHelper::getKeyHash(path).toStdString(), c.expected.toStdString());
    }
}

// Converting such a path to UTF-8 turns each unpaired surrogate into another
// character ('?'), so a key is placed under the name that comes out: a call
// that opened it would give that key's hash.
TEST(KeyFile, PathThatIsNotValidUtf16OpensNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString names[] = {
        QString::fromUtf16(u"a\xD800.pem"),       // a high surrogate alone
        QString::fromUtf16(u"b\xDC00.pem"),       // a low surrogate alone
        QString::fromUtf16(u"c\xDC00\xD800.pem"), // the two in the wrong order
        QString::fromUtf16(u"d.pem\xD83D"),       // a high surrogate at the end
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
#if defined(_WIN32)
        // Windows file systems take such names as they are (Wine refuses
        // them), so the key goes under the name itself where that works.
        const QString placedAt = dir.filePath(name);
        QFile::copy(keyFile(), placedAt);
#else
        const QString placedAt = dir.filePath(QString::fromUtf8(name.toUtf8()));
        ASSERT_TRUE(QFile::copy(keyFile(), placedAt));
        ASSERT_EQ(KeyHashHelper::getKeyHash(placedAt), expectedText());
#endif
        EXPECT_TRUE(KeyHashHelper::getKeyHash(dir.filePath(name)).isNull());
    }
}

#if !defined(_WIN32)

// A path that names no regular file gives the null text, as a file that
// cannot be opened does, and a FIFO without a writer is not waited for.
TEST(KeyFile, AnythingButARegularFileGivesTheNullText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo.pem")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

    const QByteArray socketPath = QFile::encodeName(dir.filePath(QStringLiteral("socket.pem")));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<std::size_t>(socketPath.size()), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    const QString linkToDir = dir.filePath(QStringLiteral("dir-link.pem"));
    ASSERT_TRUE(QFile::link(dir.path(), linkToDir));

    expectNullTextFor({
        {"a directory", dir.path()},
        {"a link to a directory", linkToDir},
        {"a FIFO without a writer", QFile::decodeName(fifo)},
        {"a character device", QStringLiteral("/dev/null")},
        {"a listening socket", QFile::decodeName(socketPath)},
    });
    ::close(listener);

    // A link to a key file is read as the file.
    const QString linkToKey = dir.filePath(QStringLiteral("key-link.pem"));
    ASSERT_TRUE(QFile::link(keyFile(), linkToKey));
    EXPECT_EQ(KeyHashHelper::getKeyHash(linkToKey), expectedText());
}

// A FIFO's writer that waits in its open stays waiting: the FIFO is never
// opened, which would let the writer through, to die of SIGPIPE once the
// descriptor is closed unread.
TEST(KeyFile, FifoWriterIsNotLetThrough)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo.pem")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    int opened[2];
    ASSERT_EQ(::pipe(opened), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(opened[0]);
        const int fd = ::open(fifo.constData(), O_WRONLY);
        const char told = fd >= 0 ? 'y' : 'n';
        ::_exit(::write(opened[1], &told, 1) == 1 ? 0 : 1);
    }
    ::close(opened[1]);
    // Once the writer waits in its open for a reader.
    const std::string waitChannel = "/proc/" + std::to_string(writer) + "/wchan";
    for (int tries = 0; tries < 200; ++tries) {
        std::ifstream channel(waitChannel);
        std::string where;
        if (std::getline(channel, where) && where == "wait_for_partner")
            break;
        ::usleep(10000);
    }
    EXPECT_TRUE(KeyHashHelper::getKeyHash(QFile::decodeName(fifo)).isNull());
    struct pollfd told {opened[0], POLLIN, 0};
    EXPECT_EQ(::poll(&told, 1, 200), 0) << "the writer's open returned";
    // Now let it through.
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ::waitpid(writer, nullptr, 0);
    ::close(reader);
    ::close(opened[0]);
}

namespace {

// How many descriptors of process `pid` refer to `file`.
int descriptorsOf(pid_t pid, const std::string &file)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    const std::unique_ptr<DIR, int (*)(DIR *)> entries(::opendir(folder.c_str()), ::closedir);
    if (!entries)
        return 0;
    int count = 0;
    while (const dirent *entry = ::readdir(entries.get())) {
        char target[4096];
        const std::string link = folder + "/" + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
        if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == file)
            ++count;
    }
    return count;
}

} // namespace

// Children that the host starts while a key file is open hold none of its
// descriptors once they run their own program.
TEST(KeyFile, ChildProcessesDoNotInheritTheKeyFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(QDir(dir.path()).canonicalPath()).filePath(QStringLiteral("key.pem"));
    ASSERT_TRUE(QFile::copy(keyFile(), path));
    const std::string file = path.toStdString();

    constexpr int kChildren = 100;
    int holding = 0;
    int started = 0;
    {
        HashingThread hashing(path);
        for (int i = 0; i < kChildren; ++i) {
            char program[] = "sleep";
            char seconds[] = "60";
            char *argv[] = {program, seconds, nullptr};
            pid_t child = 0;
            // posix_spawn returns once the child runs its new program.
            if (::posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0)
                break;
            ++started;
            holding += descriptorsOf(child, file) > 0;
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    ASSERT_EQ(started, kChildren);
    EXPECT_EQ(holding, 0) << "children holding the key file, of " << kChildren;
}

namespace {

// The bytes that this process has read so far, by every read call.
long long bytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string field;
    long long value = -1;
    while (io >> field >> value) {
        if (field == "rchar:")
            return value;
    }
    return -1;
}

} // namespace

// The size that the open finds is only a hint: a regular file whose size says
// 0 but that holds more (the files of /proc), or one that grows while it is
// read, is read within the bound. Here /proc/self/smaps is made larger than
// the bound by many small mappings of this process.
TEST(KeyFile, FileLargerThanItsSizeIsReadWithinTheBound)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<void *> mappings;
    for (int i = 0; i < 40000; ++i) {
        // Alternate protections keep neighbouring mappings apart.
        void *m = ::mmap(nullptr, static_cast<std::size_t>(page), i % 2 ? PROT_READ : PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            break;
        mappings.push_back(m);
    }
    const long long before = bytesReadSoFar();
    const QString text = KeyHashHelper::getKeyHash(QStringLiteral("/proc/self/smaps"));
    const long long read = bytesReadSoFar() - before;
    std::ifstream smaps("/proc/self/smaps", std::ios::binary);
    const long long size = std::distance(std::istreambuf_iterator<char>(smaps), std::istreambuf_iterator<char>());
    for (void *m : mappings)
        ::munmap(m, static_cast<std::size_t>(page));
    if (before < 0 || size <= kSizeLimit)
        GTEST_SKIP() << "/proc/self/smaps holds " << size << " bytes, no more than the bound";
    EXPECT_EQ(text, testdata::zeroText());
    EXPECT_LE(read, kSizeLimit + (1 << 20)) << "of " << size << " bytes";
}

// A readable regular file under a write lease (as file servers set them)
// gives its hash: the open waits until the lease holder has given the lease
// up, as a plain open does, however long the holder takes (within the
// kernel's bound).
TEST(KeyFile, FileUnderAWriteLeaseGivesItsHash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("leased.pem"));
    ASSERT_TRUE(QFile::copy(keyFile(), path));
    for (const long holdMilliseconds : {0L, 500L, 1000L}) {
        SCOPED_TRACE(std::to_string(holdMilliseconds) + " ms to give the lease up");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        static long hold = 0;
        hold = holdMilliseconds;
        const pid_t holder = ::fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            // The lease holder gives the lease up when told that it is
            // wanted, after `hold` milliseconds.
            static int leased = -1;
            leased = ::open(QFile::encodeName(path).constData(), O_RDWR);
            struct sigaction action {};
            action.sa_handler = [](int) {
                const struct timespec wait {hold / 1000, (hold % 1000) * 1000000L};
                ::nanosleep(&wait, nullptr);
                ::fcntl(leased, F_SETLEASE, F_UNLCK);
            };
            ::sigaction(SIGIO, &action, nullptr);
            const char answer = leased >= 0 && ::fcntl(leased, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
            if (::write(ready[1], &answer, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 'n';
        const bool told = ::read(ready[0], &answer, 1) == 1;
        ::close(ready[0]);
        std::optional<QString> result;
        if (told && answer == 'y')
            result = keyHashUnlessStuck(path);
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        if (!told || answer != 'y')
            GTEST_SKIP() << "this file system takes no leases";
        ASSERT_TRUE(result.has_value()) << "the call did not return";
        EXPECT_EQ(*result, expectedText());
    }
}

// A path that is swapped between a key file and a FIFO while calls go on
// gives the hash or the null text, and never waits for the FIFO's writer:
// the type is checked before the open and again on what was opened, and the
// open does not block.
TEST(KeyFile, PathSwappedBetweenKeyFileAndFifoNeverBlocks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = QFile::encodeName(dir.filePath(QStringLiteral("swapped.pem"))).toStdString();
    const std::string key = QFile::encodeName(dir.filePath(QStringLiteral("key.pem"))).toStdString();
    const std::string fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).toStdString();
    ASSERT_TRUE(QFile::copy(keyFile(), QFile::decodeName(key.c_str())));
    ASSERT_EQ(::link(key.c_str(), path.c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        // Each rename replaces the path at once, with the key file or the FIFO.
        const std::string keyLink = key + ".link";
        const std::string fifoLink = fifo + ".link";
        for (bool toFifo = true; !stop; toFifo = !toFifo) {
            const std::string &from = toFifo ? fifoLink : keyLink;
            ::link(toFifo ? fifo.c_str() : key.c_str(), from.c_str());
            ::rename(from.c_str(), path.c_str());
        }
    });
    int hashes = 0;
    int nulls = 0;
    for (int i = 0; i < 300; ++i) {
        const std::optional<QString> result = keyHashUnlessStuck(QFile::decodeName(path.c_str()));
        if (!result) {
            ADD_FAILURE() << "the call waited for the FIFO";
            break;
        }
        if (result->isNull())
            ++nulls;
        else if (*result == expectedText())
            ++hashes;
        else
            ADD_FAILURE() << "unexpected text " << result->toStdString();
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(hashes + nulls, 300);
}

#else // _WIN32

namespace {

// The server end of a named pipe that accepts a client and never writes.
class PipeServer {
public:
    explicit PipeServer(const QString &name)
        : name_(QStringLiteral("\\\\.\\pipe\\") + name),
          handle_(CreateNamedPipeW(reinterpret_cast<const wchar_t *>(name_.utf16()), PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0,
                                   nullptr))
    {
    }
    ~PipeServer()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    PipeServer(const PipeServer &) = delete;
    PipeServer &operator=(const PipeServer &) = delete;

    bool listening() const { return handle_ != INVALID_HANDLE_VALUE; }
    const QString &name() const { return name_; }

    // Whether a client has opened the pipe (and maybe closed it again).
    bool clientConnected() const
    {
        DWORD noWait = PIPE_NOWAIT;
        SetNamedPipeHandleState(handle_, &noWait, nullptr, nullptr);
        const bool connected = ConnectNamedPipe(handle_, nullptr) == FALSE
                               && (GetLastError() == ERROR_PIPE_CONNECTED || GetLastError() == ERROR_NO_DATA);
        DWORD wait = PIPE_WAIT;
        SetNamedPipeHandleState(handle_, &wait, nullptr, nullptr);
        return connected;
    }

private:
    QString name_;
    HANDLE handle_;
};

} // namespace

// Names that Windows takes for devices give the null text and are not opened:
// a serial port (COM1, and AUX with it) would block the call for good.
TEST(KeyFile, DeviceNamesGiveTheNullText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString unique = QStringLiteral("varnel-key-file-%1-").arg(GetCurrentProcessId());
    const PipeServer pipe(unique + QStringLiteral("a"));
    const PipeServer slashPipe(unique + QStringLiteral("b"));
    const PipeServer verbatimPipe(unique + QStringLiteral("c"));
    ASSERT_TRUE(pipe.listening());
    ASSERT_TRUE(slashPipe.listening());
    ASSERT_TRUE(verbatimPipe.listening());
    QString slashed = slashPipe.name();
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // \\?\pipe\name names the same pipe as \\.\pipe\name.
    QString verbatim = verbatimPipe.name();
    verbatim.replace(2, 1, QLatin1Char('?'));

    expectNullTextFor({
        {"a directory", QDir::toNativeSeparators(dir.path())},
        {"AUX", QStringLiteral("AUX")},
        {"COM1", QStringLiteral("COM1")},
        {"aux.pem", QStringLiteral("aux.pem")},
        {"com1 .pem in a folder", QDir::toNativeSeparators(dir.filePath(QStringLiteral("com1 .pem")))},
        {"CON", QStringLiteral("CON")},
        {"NUL", QStringLiteral("NUL")},
        {"nul.pem in a folder", QDir::toNativeSeparators(dir.filePath(QStringLiteral("nul.pem")))},
        {"CONIN$", QStringLiteral("CONIN$")},
        {"LPT1", QStringLiteral("LPT1")},
        {"\\\\.\\COM1", QStringLiteral("\\\\.\\COM1")},
        {"a listening pipe", pipe.name()},
        {"a listening pipe, with slashes", slashed},
        {"a listening pipe, verbatim", verbatim},
        {"a volume's device, verbatim", QStringLiteral("\\\\?\\GLOBALROOT\\Device\\Null")},
    });
    // Not even opened: a pipe's server would see a client connect.
    EXPECT_FALSE(pipe.clientConnected());
    EXPECT_FALSE(slashPipe.clientConnected());
    EXPECT_FALSE(verbatimPipe.clientConnected());
}

// In a verbatim path on a drive, a reserved device name is the name of a file.
TEST(KeyFile, ReservedNameInAVerbatimPathIsAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QStringLiteral("\\\\?\\")
                         + QDir::toNativeSeparators(QDir(dir.path()).absoluteFilePath(QStringLiteral("aux.pem")));
    const QString from = QDir::toNativeSeparators(keyFile());
    if (!CopyFileW(reinterpret_cast<const wchar_t *>(from.utf16()), reinterpret_cast<const wchar_t *>(path.utf16()),
                   TRUE))
        GTEST_SKIP() << "this system makes no file named aux.pem";
    EXPECT_EQ(KeyHashHelper::getKeyHash(path), expectedText());
    DeleteFileW(reinterpret_cast<const wchar_t *>(path.utf16()));
}

// A path longer than MAX_PATH, in the \\?\ form that can name it, is read.
TEST(KeyFile, LongPathWithTheVerbatimPrefixIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString folder = dir.path();
    for (int i = 0; i < 6; ++i)
        folder += QLatin1Char('/') + QString(50, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).absoluteFilePath(QStringLiteral("key.pem"));
    ASSERT_TRUE(QFile::copy(keyFile(), path));
    const QString verbatim = QStringLiteral("\\\\?\\") + QDir::toNativeSeparators(path);
    ASSERT_GT(verbatim.size(), MAX_PATH);
    EXPECT_EQ(KeyHashHelper::getKeyHash(verbatim), expectedText());
}

// Children that the host starts, with inherited handles, while a key file is
// open do not hold it: once the host's own call is over, the file can be
// renamed while they run.
TEST(KeyFile, ChildProcessesDoNotInheritTheKeyFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("key.pem")));
    const QString moved = QDir::toNativeSeparators(dir.filePath(QStringLiteral("moved.pem")));
    ASSERT_TRUE(QFile::copy(keyFile(), path));
    const auto *from = reinterpret_cast<const wchar_t *>(path.utf16());
    const auto *to = reinterpret_cast<const wchar_t *>(moved.utf16());

    constexpr int kChildren = 20;
    int holding = 0;
    for (int i = 0; i < kChildren; ++i) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION child{};
        wchar_t command[] = L"cmd.exe /c exit";
        BOOL started = FALSE;
        {
            HashingThread hashing(path);
            // Suspended, it holds whatever it inherited and does nothing.
            started = CreateProcessW(nullptr, command, nullptr, nullptr, /*bInheritHandles=*/TRUE,
                                     CREATE_SUSPENDED, nullptr, nullptr, &startup, &child);
        }
        ASSERT_TRUE(started) << GetLastError();
        const bool renamed = MoveFileW(from, to);
        TerminateProcess(child.hProcess, 0);
        WaitForSingleObject(child.hProcess, INFINITE);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
        if (renamed) {
            ASSERT_TRUE(MoveFileW(to, from));
        }
        holding += !renamed;
    }
    EXPECT_EQ(holding, 0) << "children holding the key file, of " << kChildren;
}

#endif
