// SPDX-License-Identifier: Apache-2.0
// The key hash operations against the work they cannot do without, on one
// 2048-bit key, in the same run:
//
//   Floor/BareRead          OpenSSL's PEM_read_bio_RSA_PUBKEY on a memory
//                           stream over the PEM buffer, then RSA_free.
//   Floor/Essential         that read, the division 2^2180 / N with a fresh
//                           context, the two numbers laid into the block and
//                           SHA-256 of its 276 bytes: the essential work of a
//                           key hash from PEM.
//   Floor/EssentialRegistered  the same and the AES-256-CBC registration that
//                           libVarnel owes its hosts after every call.
//   Library/FromBuffer      getKeyHashFromBinaryKey on the PEM buffer.
//   C/Pem                   varnel_key_hash_pem on the same buffer.
//   C/Der                   varnel_key_hash_der on the key's DER, the bytes
//                           that the PEM buffer's base64 holds.
//   Floor/EssentialModulus  N made from its 256 big-endian bytes, then the
//                           division, the block and SHA-256 as above.
//   C/Modulus               varnel_key_hash_modulus on those bytes.
//   Floor/FileEssential     the key file read as every key source must read
//                           it (core::readKeyFile: checked, opened close-on-exec
//                           without waiting, read within its bound), then the
//                           essential work on its bytes.
//   Library/FromFile        getKeyHash on the key's file.
//   C/File                  varnel_key_hash_file on it.
//   Library/Generate        GeneratePublicKeyHashFromPublicKey on a parsed key,
//   Part/...                and the parts of the calls one by one: the
//                           essential hash of a parsed key (alone and with
//                           the registration), the cipher registration, the
//                           check that OpenSSL is usable, and the key hash
//                           buffer with the converter's text.
//
// The thread-scaling runs (Scaling/...) repeat the floors and the calls on
// them at 1, 2, 4, ... threads up to the number of cores. run.py (the bench
// preset) runs them all and prints the ratios; it also counts the
// instructions of single calls under valgrind (--calls) and times each call
// against its floor in alternating phases (--paired), on one thread and on
// every core.

#include "CipherRegistration.h"
#include "KeyFile.h"
#include "KeyHashLayout.h"
#include "OpenSslOwners.h"
#include "OpenSslReady.h"

#include <Converter.h>
#include <KeyHashHelper.h>
#include <varnel.h>

#include <benchmark/benchmark.h>

#include <openssl/pem.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

using namespace varnel;
using layout::kBlockSize;
using layout::kDividendExponent;
using layout::kKeyHashSize;
using layout::kModulusFieldSize;

namespace {

const std::string kKeyPath = VARNEL_BENCH_KEY;

const std::string &pem()
{
    static const std::string bytes = [] {
        std::ifstream in(kKeyPath, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + kKeyPath);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    return bytes;
}

RsaPtr readKey(const void *data, std::size_t size)
{
    const BioPtr stream(BIO_new_mem_buf(data, static_cast<int>(size)));
    return RsaPtr(PEM_read_bio_RSA_PUBKEY(stream.get(), nullptr, nullptr, nullptr));
}

// The DER of the key: what the PEM block's base64 decodes to.
const std::vector<unsigned char> &der()
{
    static const std::vector<unsigned char> bytes = [] {
        const RsaPtr key = readKey(pem().data(), pem().size());
        unsigned char *out = nullptr;
        const int length = key ? i2d_RSA_PUBKEY(key.get(), &out) : -1;
        if (length <= 0)
            throw std::runtime_error("the benchmark key does not encode");
        const OpenSslMemPtr<unsigned char> owned(out);
        return std::vector<unsigned char>(out, out + length);
    }();
    return bytes;
}

const RSA *theKey()
{
    static const RsaPtr key = [] {
        RsaPtr parsed = readKey(pem().data(), pem().size());
        if (!parsed)
            throw std::runtime_error("the benchmark key does not parse");
        return parsed;
    }();
    return key.get();
}

const BIGNUM *modulus()
{
    const BIGNUM *n = nullptr;
    RSA_get0_key(theKey(), &n, nullptr, nullptr);
    return n;
}

const std::vector<unsigned char> &modulusBytes()
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> out(kModulusFieldSize);
        BN_bn2binpad(modulus(), out.data(), kModulusFieldSize);
        return out;
    }();
    return bytes;
}

// --- the floor -------------------------------------------------------------

bool bareRead()
{
    return static_cast<bool>(readKey(pem().data(), pem().size()));
}

// SHA-256 through its own three steps. (OpenSSL 3.0's one-shot SHA256()
// fetches the digest from its provider on every call, which costs more than
// the hashing of 276 bytes.)
void sha256(const unsigned char *data, std::size_t size, unsigned char *digest)
{
    SHA256_CTX sha;
    SHA256_Init(&sha);
    SHA256_Update(&sha, data, size);
    SHA256_Final(digest, &sha);
}

// The key hash of N as it must be computed: 2^2180 / N with a fresh
// context, the two numbers laid into the block, SHA-256 of its 276 bytes.
bool essentialHash(const BIGNUM *n, unsigned char *keyHash)
{
    const BignumPtr dividend(BN_new());
    BN_set_bit(dividend.get(), kDividendExponent);
    const BignumPtr np(BN_new());
    {
        const BnCtxPtr ctx(BN_CTX_new());
        if (!BN_div(np.get(), nullptr, dividend.get(), n, ctx.get()))
            return false;
    }
    unsigned char block[kBlockSize] = {};
    BN_bn2bin(n, block);
    BN_bn2bin(np.get(), block + kBlockSize - BN_num_bytes(np.get()));
    unsigned char digest[SHA256_DIGEST_LENGTH];
    sha256(block, sizeof block, digest);
    std::copy(digest, digest + kKeyHashSize, keyHash);
    return true;
}

bool essentialFromPem(const void *data, std::size_t size)
{
    const RsaPtr key = readKey(data, size);
    if (!key)
        return false;
    const BIGNUM *n = nullptr;
    RSA_get0_key(key.get(), &n, nullptr, nullptr);
    unsigned char keyHash[kKeyHashSize];
    return essentialHash(n, keyHash);
}

bool essentialFloor()
{
    return essentialFromPem(pem().data(), pem().size());
}

// The floor of getKeyHashFromBinaryKey once the cipher registration that
// it owes its hosts is counted in.
bool essentialRegisteredFloor()
{
    registerAes256Cbc();
    return essentialFloor();
}

bool essentialModulusFloor()
{
    const std::vector<unsigned char> &bytes = modulusBytes();
    const BignumPtr n(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    unsigned char keyHash[kKeyHashSize];
    return n && essentialHash(n.get(), keyHash);
}

const core::NativePath &keyFile()
{
    static const core::NativePath path = [] {
        core::NativePath name;
        if (!core::nativePathFromUtf8(kKeyPath.c_str(), name))
            throw std::runtime_error("the key path is not UTF-8");
        return name;
    }();
    return path;
}

bool fileEssentialFloor()
{
    const core::KeyFileContent file = core::readKeyFile(keyFile(), core::FileMode::Text);
    return file.refusal == core::OpenRefusal::None && essentialFromPem(file.bytes.data(), file.bytes.size());
}

// --- the calls ---------------------------------------------------------------

bool fromBuffer()
{
    const std::string &bytes = pem();
    const QString text = KeyHashHelper::getKeyHashFromBinaryKey(bytes.data(), static_cast<unsigned int>(bytes.size()));
    return text.size() == 2 * kKeyHashSize;
}

bool fromFile()
{
    static const QString path = QString::fromStdString(kKeyPath);
    const QString text = KeyHashHelper::getKeyHash(path);
    return text.size() == 2 * kKeyHashSize;
}

bool generate()
{
    unsigned char buffer[kKeyHashSize];
    unsigned char *keyHash = buffer;
    return KeyHashHelper::GeneratePublicKeyHashFromPublicKey(const_cast<RSA *>(theKey()), keyHash) == 0;
}

bool cPem()
{
    unsigned char hash[VARNEL_KEY_HASH_SIZE];
    return varnel_key_hash_pem(pem().data(), pem().size(), hash) == VARNEL_OK;
}

bool cDer()
{
    unsigned char hash[VARNEL_KEY_HASH_SIZE];
    return varnel_key_hash_der(der().data(), der().size(), hash) == VARNEL_OK;
}

bool cModulus()
{
    unsigned char hash[VARNEL_KEY_HASH_SIZE];
    return varnel_key_hash_modulus(modulusBytes().data(), modulusBytes().size(), hash) == VARNEL_OK;
}

bool cFile()
{
    unsigned char hash[VARNEL_KEY_HASH_SIZE];
    return varnel_key_hash_file(kKeyPath.c_str(), hash) == VARNEL_OK;
}

// --- the parts -----------------------------------------------------------------

bool partKeyHash()
{
    unsigned char keyHash[kKeyHashSize];
    return essentialHash(modulus(), keyHash);
}

bool partKeyHashRegistered()
{
    registerAes256Cbc();
    return partKeyHash();
}

bool partRegistration()
{
    registerAes256Cbc();
    return true;
}

bool partOpenSslReady()
{
    return core::openSslReady();
}

bool partDivision()
{
    const BignumPtr dividend(BN_new());
    BN_set_bit(dividend.get(), kDividendExponent);
    const BignumPtr np(BN_new());
    const BnCtxPtr ctx(BN_CTX_new());
    return BN_div(np.get(), nullptr, dividend.get(), modulus(), ctx.get()) == 1;
}

bool partBlockAndDigest()
{
    static const BignumPtr np = [] {
        BignumPtr quotient(BN_new());
        KeyHashHelper::calculate_np(quotient.get(), modulus());
        return quotient;
    }();
    unsigned char block[kBlockSize] = {};
    BN_bn2bin(modulus(), block);
    BN_bn2bin(np.get(), block + kBlockSize - BN_num_bytes(np.get()));
    unsigned char digest[SHA256_DIGEST_LENGTH];
    sha256(block, sizeof block, digest);
    benchmark::DoNotOptimize(digest);
    return true;
}

// What libVarnel's key sources add for their result: the key hash buffer and
// its text.
bool partKeyHashText()
{
    const std::unique_ptr<unsigned char[]> keyHash(new unsigned char[kKeyHashSize]());
    const QString text = Converter::convertByteArrayToHexString(keyHash.get(), kKeyHashSize, true, true, false);
    return text.size() == 2 * kKeyHashSize;
}

struct Step {
    const char *name;
    bool (*call)();
};

const Step kSteps[] = {
    {"Floor/BareRead", bareRead},
    {"Floor/Essential", essentialFloor},
    {"Floor/EssentialRegistered", essentialRegisteredFloor},
    {"Library/FromBuffer", fromBuffer},
    {"C/Pem", cPem},
    {"C/Der", cDer},
    {"Floor/EssentialModulus", essentialModulusFloor},
    {"C/Modulus", cModulus},
    {"Floor/FileEssential", fileEssentialFloor},
    {"Library/FromFile", fromFile},
    {"C/File", cFile},
    {"Library/Generate", generate},
    {"Part/KeyHash", partKeyHash},
    {"Part/KeyHashRegistered", partKeyHashRegistered},
    {"Part/Registration", partRegistration},
    {"Part/OpenSslReady", partOpenSslReady},
    {"Part/KeyHashText", partKeyHashText},
    {"Part/Division", partDivision},
    {"Part/BlockAndDigest", partBlockAndDigest},
};

// The steps that the thread-scaling runs repeat: each call beside its floor.
const Step kScaled[] = {
    {"Scaling/Essential", essentialFloor},
    {"Scaling/FromBuffer", fromBuffer},
    {"Scaling/CPem", cPem},
    {"Scaling/EssentialModulus", essentialModulusFloor},
    {"Scaling/CModulus", cModulus},
};

void runStep(benchmark::State &state, bool (*call)())
{
    for (auto _ : state) {
        if (!call()) {
            state.SkipWithError("the call failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

int coreCount()
{
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void registerAll()
{
    for (const Step &step : kSteps)
        benchmark::RegisterBenchmark(step.name, runStep, step.call);
    const int cores = coreCount();
    for (const Step &step : kScaled) {
        auto *b = benchmark::RegisterBenchmark(step.name, runStep, step.call);
        for (int threads = 1; threads < cores; threads *= 2)
            b->Threads(threads);
        b->Threads(cores);
        b->UseRealTime();
    }
}

// --calls NAME COUNT [THREADS]: makes one call of the step NAME, then COUNT
// more, on each of THREADS threads at once (default 1), and nothing else;
// for instruction counts under valgrind, where the difference of two counts
// gives the cost of the calls alone.
int runCalls(const std::string &name, long count, int threadCount)
{
    for (const Step &step : kSteps) {
        if (name != step.name)
            continue;
        // The data the steps share is made before the threads start.
        step.call();
        std::atomic<bool> failed{false};
        const auto calls = [&] {
            for (long i = 0; i < count; ++i) {
                if (!step.call())
                    failed = true;
            }
        };
        std::vector<std::thread> threads;
        for (int t = 1; t < threadCount; ++t)
            threads.emplace_back(calls);
        calls();
        for (std::thread &thread : threads)
            thread.join();
        return failed ? 1 : 0;
    }
    std::fprintf(stderr, "no step named %s\n", name.c_str());
    return 2;
}

const Step *stepNamed(const std::string &name)
{
    for (const Step &step : kSteps) {
        if (name == step.name)
            return &step;
    }
    std::fprintf(stderr, "no step named %s\n", name.c_str());
    return nullptr;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Lets a fixed number of threads pass only all together, again and again.
class Barrier {
public:
    explicit Barrier(int count) : count_(count) {}
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const long generation = generation_;
        if (++waiting_ == count_) {
            waiting_ = 0;
            ++generation_;
            changed_.notify_all();
        } else {
            changed_.wait(lock, [&] { return generation_ != generation; });
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const int count_;
    int waiting_ = 0;
    long generation_ = 0;
};

// --paired CALL FLOOR THREADS SECONDS: THREADS threads make the steps CALL
// and FLOOR in turn, all threads in the same phase: every thread makes a
// batch of one step (sized to about 20 ms with all threads busy), then all
// of them a batch of the other, the first step changing from round to round,
// for SECONDS in all.
// Each phase is timed on the wall clock from the moment all threads start
// it to the moment the last one is done. Both steps thus meet the same load
// of the machine, however it changes, and the same contention among the
// threads. Prints the nanoseconds per call of each (a phase's time over its
// calls on one thread), summed over the rounds, and the medians of the
// rounds' ratios of CALL to FLOOR: of the wall-clock times, and of the CPU
// times of the process (which leave out the time that other programs take,
// and the time that a thread waits for a lock asleep).
int runPaired(const Step &call, const Step &floor, int threadCount, double seconds)
{
    using Clock = std::chrono::steady_clock;
    constexpr double kPhaseSeconds = 0.02;
    Barrier barrier(threadCount);
    std::atomic<bool> failed{false};
    std::atomic<long> batch{16};
    struct Times {
        double wall = 0;
        double cpu = 0;
    };
    std::vector<Times> callTimes, floorTimes;
    // One phase: every thread makes a batch of `step`; the first thread
    // times it from the common start to the end of the last batch, on the
    // wall clock and in the CPU time of the whole process.
    const auto phase = [&](const Step &step, bool timing) {
        barrier.wait();
        const Clock::time_point start = Clock::now();
        const double cpuStart = timing ? processCpuSeconds() : 0.0;
        for (long i = 0, count = batch; i < count; ++i) {
            if (!step.call())
                failed = true;
        }
        barrier.wait();
        Times times;
        if (timing) {
            times.wall = std::chrono::duration<double>(Clock::now() - start).count();
            times.cpu = processCpuSeconds() - cpuStart;
        }
        return times;
    };
    int rounds = 0;
    const auto work = [&](bool first) {
        // Two phases of each step to warm up; the first thread then sizes
        // the batches from the last one, all threads busy.
        phase(call, false);
        phase(floor, false);
        phase(call, false);
        const double warm = phase(floor, first).wall;
        if (first) {
            const double scaled = static_cast<double>(batch.load()) * kPhaseSeconds / std::max(warm, 1e-6);
            batch = std::max(1L, static_cast<long>(scaled));
            rounds = std::max(4, static_cast<int>(seconds / (2 * kPhaseSeconds)));
        }
        barrier.wait();
        for (int round = 0; round < rounds; ++round) {
            for (int half = 0; half < 2; ++half) {
                const bool callFirst = round % 2 == 0;
                const bool callPhase = (half == 0) == callFirst;
                const Times times = phase(callPhase ? call : floor, first);
                if (first)
                    (callPhase ? callTimes : floorTimes).push_back(times);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < threadCount; ++t)
        threads.emplace_back(work, false);
    work(true);
    for (std::thread &thread : threads)
        thread.join();
    if (failed)
        return 1;
    std::vector<double> wallRatios, cpuRatios;
    double callTotal = 0, floorTotal = 0;
    for (int round = 0; round < rounds; ++round) {
        wallRatios.push_back(callTimes[round].wall / floorTimes[round].wall);
        cpuRatios.push_back(callTimes[round].cpu / floorTimes[round].cpu);
        callTotal += callTimes[round].wall;
        floorTotal += floorTimes[round].wall;
    }
    const auto median = [](std::vector<double> &values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double calls = static_cast<double>(batch.load()) * rounds;
    std::printf("%s %s %d %.1f %.1f %.4f %.4f\n", call.name, floor.name, threadCount, callTotal * 1e9 / calls,
                floorTotal * 1e9 / calls, median(wallRatios), median(cpuRatios));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--calls")
        return runCalls(argv[2], std::atol(argv[3]), argc == 5 ? std::max(1, std::atoi(argv[4])) : 1);
    if (argc == 6 && std::string(argv[1]) == "--paired") {
        const Step *call = stepNamed(argv[2]);
        const Step *floor = stepNamed(argv[3]);
        if (!call || !floor)
            return 2;
        return runPaired(*call, *floor, std::max(1, std::atoi(argv[4])), std::atof(argv[5]));
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
