// SPDX-License-Identifier: Apache-2.0
// The key hash operations against what they cannot do without, on one
// 2048-bit key, in the same run:
//
//   Floor/BareRead          OpenSSL's PEM_read_bio_RSA_PUBKEY on a memory
//                           stream over the PEM buffer, then RSA_free.
//   Floor/Mandatory         that read into an empty key object made first,
//                           plus the cipher registration (a look-up of its
//                           two names), the division 2^2180 / N with a
//                           fresh context, the two numbers
//                           laid into the block and SHA-256 of its 276 bytes:
//                           every step that the buffer path has to take.
//   Library/FromBuffer      getKeyHashFromBinaryKey on the PEM buffer.
//   Floor/FileMandatory     the same steps for a file: opening it as a key
//                           file must be opened (a regular file checked
//                           before and after a close-on-exec open that does
//                           not wait, then a stream over it), the empty key
//                           object, PEM_read_RSA_PUBKEY, the computation as
//                           above, RSA_free and fclose.
//   Library/FromFile        getKeyHash on the key's file.
//   Library/Generate        GeneratePublicKeyHashFromPublicKey on a parsed key,
//   Part/...                and its parts one by one; Part/KeyHashText is what
//                           the key sources add: the key hash buffer and the
//                           converter's text.
//
// The thread-scaling runs (Scaling/...) repeat the bare read, the mandatory
// floor and the buffer path at 1, 2, 4, ... threads up to the number of cores.
// run.py (the bench preset) runs them all and prints the ratios; it also counts the
// instructions of single calls under valgrind (see --calls in main).

#include "CipherRegistration.h"
#include "KeyFile.h"
#include "KeyHashLayout.h"
#include "OpenSslOwners.h"

#include <Converter.h>
#include <KeyHashHelper.h>

#include <benchmark/benchmark.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

using namespace varnel;
using layout::kBlockSize;
using layout::kDividendExponent;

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

RsaPtr parsedKey()
{
    const BioPtr stream(BIO_new_mem_buf(pem().data(), static_cast<int>(pem().size())));
    RsaPtr key(PEM_read_bio_RSA_PUBKEY(stream.get(), nullptr, nullptr, nullptr));
    if (!key)
        throw std::runtime_error("the benchmark key does not parse");
    return key;
}

// --- the floor -------------------------------------------------------------

bool bareRead()
{
    const BioPtr stream(BIO_new_mem_buf(pem().data(), static_cast<int>(pem().size())));
    const RsaPtr key(PEM_read_bio_RSA_PUBKEY(stream.get(), nullptr, nullptr, nullptr));
    return static_cast<bool>(key);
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

// The computation of the key hash from N, step by step as it must be done.
bool mandatoryHash(const RSA *key, unsigned char *keyHash)
{
    registerAes256Cbc();
    const BIGNUM *n = nullptr;
    RSA_get0_key(key, &n, nullptr, nullptr);
    const BignumPtr dividend(BN_new());
    BN_set_word(dividend.get(), 0);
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
    std::copy(digest, digest + 16, keyHash);
    return true;
}

bool mandatoryFloor()
{
    RsaPtr empty(RSA_new());
    RSA *slot = empty.get();
    RsaPtr key;
    {
        const BioPtr stream(BIO_new_mem_buf(pem().data(), static_cast<int>(pem().size())));
        key.reset(PEM_read_bio_RSA_PUBKEY(stream.get(), &slot, nullptr, nullptr));
    }
    if (!key)
        return false;
    (void)empty.release();
    unsigned char keyHash[16];
    return mandatoryHash(key.get(), keyHash);
}

bool fileMandatoryFloor()
{
    // The key file opened, checked and read as the library reads it.
    static core::NativePath path;
    if (path.empty())
        core::nativePathFromUtf8(kKeyPath.c_str(), path);
    const core::KeyFileContent file = core::readKeyFile(path, core::FileMode::Text);
    RsaPtr empty(RSA_new());
    RSA *slot = empty.get();
    RsaPtr key;
    {
        const BioPtr stream(BIO_new_mem_buf(file.bytes.data(), static_cast<int>(file.bytes.size())));
        key.reset(PEM_read_bio_RSA_PUBKEY(stream.get(), &slot, nullptr, nullptr));
    }
    if (!key)
        return false;
    (void)empty.release();
    unsigned char keyHash[16];
    return mandatoryHash(key.get(), keyHash);
}

// --- the library -----------------------------------------------------------

bool fromBuffer()
{
    const std::string &bytes = pem();
    const QString text = KeyHashHelper::getKeyHashFromBinaryKey(bytes.data(), static_cast<unsigned int>(bytes.size()));
    return text.size() == 32;
}

bool fromFile()
{
    static const QString path = QString::fromStdString(kKeyPath);
    const QString text = KeyHashHelper::getKeyHash(path);
    return text.size() == 32;
}

const RSA *theKey()
{
    static const RsaPtr key = parsedKey();
    return key.get();
}

bool generate()
{
    unsigned char buffer[16];
    unsigned char *keyHash = buffer;
    return KeyHashHelper::GeneratePublicKeyHashFromPublicKey(const_cast<RSA *>(theKey()), keyHash) == 0;
}

// --- the parts of the computation --------------------------------------------

bool partMandatoryHash()
{
    unsigned char keyHash[16];
    return mandatoryHash(theKey(), keyHash);
}

bool partAddCipher()
{
    registerAes256Cbc();
    return true;
}

const BIGNUM *modulus()
{
    const BIGNUM *n = nullptr;
    RSA_get0_key(theKey(), &n, nullptr, nullptr);
    return n;
}

bool partDivision()
{
    const BignumPtr dividend(BN_new());
    BN_set_word(dividend.get(), 0);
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

// What the key sources add to the floor: the key hash buffer and its text.
bool partKeyHashText()
{
    const std::unique_ptr<unsigned char[]> keyHash(new unsigned char[16]());
    const QString text = Converter::convertByteArrayToHexString(keyHash.get(), 16, true, true, false);
    return text.size() == 32;
}

struct Step {
    const char *name;
    bool (*call)();
};

const Step kSteps[] = {
    {"Floor/BareRead", bareRead},
    {"Floor/Mandatory", mandatoryFloor},
    {"Library/FromBuffer", fromBuffer},
    {"Floor/FileMandatory", fileMandatoryFloor},
    {"Library/FromFile", fromFile},
    {"Library/Generate", generate},
    {"Part/MandatoryHash", partMandatoryHash},
    {"Part/AddCipher", partAddCipher},
    {"Part/Division", partDivision},
    {"Part/BlockAndDigest", partBlockAndDigest},
    {"Part/KeyHashText", partKeyHashText},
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

void registerAll()
{
    for (const Step &step : kSteps)
        benchmark::RegisterBenchmark(step.name, runStep, step.call);

    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    for (auto *b : {benchmark::RegisterBenchmark("Scaling/BareRead", runStep, bareRead),
                    benchmark::RegisterBenchmark("Scaling/Mandatory", runStep, mandatoryFloor),
                    benchmark::RegisterBenchmark("Scaling/FromBuffer", runStep, fromBuffer)}) {
        for (int threads = 1; threads < cores; threads *= 2)
            b->Threads(threads);
        b->Threads(cores);
        b->UseRealTime();
    }
}

// --calls NAME COUNT: makes one call of the step NAME, then COUNT more, and
// nothing else; for instruction counts under valgrind, where the difference
// of two counts gives the cost of the calls alone.
int runCalls(const std::string &name, long count)
{
    for (const Step &step : kSteps) {
        if (name != step.name)
            continue;
        for (long i = 0; i <= count; ++i) {
            if (!step.call())
                return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "no step named %s\n", name.c_str());
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--calls")
        return runCalls(argv[2], std::atol(argv[3]));
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
