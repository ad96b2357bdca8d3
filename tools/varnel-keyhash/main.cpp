// varnel-keyhash: prints the key hash of RSA keys, one line per file.

#include "KeyHasher.h"

#include <KeyHashHelper.h>
#include <VarnelLib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr char kProgram[] = "varnel-keyhash";

void printUsage(std::FILE *out)
{
    std::fprintf(out,
        "Usage: %s [--raw] [FILE...]\n"
        "Print the key hash of the RSA key in each FILE: 32 hex digits, two spaces\n"
        "and the file name. With no FILE, or when FILE is -, read standard input.\n"
        "\n"
        "Keys may be PEM or DER: a public key (SubjectPublicKeyInfo or PKCS #1), an\n"
        "unencrypted private key (PKCS #1 or PKCS #8) or an X.509 certificate.\n"
        "The key hash exists for moduli of %d to %d bits.\n"
        "\n"
        "  --raw       write the 16 bytes of the key hash of one key, unformatted\n"
        "  --version   print the version and build date of the library\n"
        "  --help      print this help\n"
        "\n"
        "Exit status: 0 when every key was hashed, 1 when any was not, 2 for a\n"
        "usage error.\n",
        kProgram, varnel::layout::kShortestModulusBits, varnel::layout::kLongestModulusBits);
}

int usageError(const std::string &message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                 message.c_str(), kProgram);
    return 2;
}

void printVersion()
{
    std::printf("%s %s\nlibVarnel %s, built %s\n", kProgram, VarnelLib::getVersion(),
                VarnelLib::getVersion(), VarnelLib::getBuildDate());
}

} // namespace

int main(int argc, char **argv)
{
    bool raw = false;
    bool optionsEnded = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--raw") {
            raw = true;
        } else if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return 0;
        } else if (arg == "--version") {
            printVersion();
            return 0;
        } else {
            return usageError("unknown option '" + arg + "'");
        }
    }
    if (files.empty())
        files.push_back("-");
    if (raw && files.size() != 1)
        return usageError("--raw takes exactly one key");

#if defined(_WIN32)
    if (raw)
        _setmode(_fileno(stdout), _O_BINARY);
#endif

    bool allHashed = true;
    for (const std::string &file : files) {
        const varnel::InputOutcome input = varnel::hashKeyFile(QString::fromLocal8Bit(file.c_str()), false);
        const varnel::KeyHashOutcome outcome =
            input.failure.empty() ? input.keys.front() : varnel::KeyHashOutcome{input.failure, {}, {}, {}};
        if (!outcome.failure.empty()) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgram, file.c_str(), outcome.failure.c_str());
            allHashed = false;
            continue;
        }
        if (raw) {
            std::fwrite(outcome.hash.data(), 1, outcome.hash.size(), stdout);
        } else {
            const QByteArray text = outcome.text.toLatin1();
            std::printf("%s  %s\n", text.constData(), file.c_str());
        }
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", kProgram, std::strerror(errno));
        return 1;
    }
    return allHashed ? 0 : 1;
}
