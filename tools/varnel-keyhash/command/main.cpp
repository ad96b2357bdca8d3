// SPDX-License-Identifier: Apache-2.0
// varnel-keyhash: prints the key hash of RSA keys, one line per key, and
// checks lists of them.

#include "command/CheckMode.h"
#include "command/HashMode.h"
#include "command/Options.h"
#include "hashing/TokenKeys.h"
#include "output/Output.h"
#include "system/Console.h"
#include "system/FileNames.h"
#include "system/ReplacingFile.h"
#include "system/StandardStreams.h"

#include "VarnelBuildDate.h"
#include "VarnelVersion.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

// Help and version text, checked like every other output.
int writeInformation(const std::string &text)
{
    varnel::Output out{varnel::FileName()};
    std::string why;
    out.open(why);
    out.text(text);
    if (!out.finish(true, why)) {
        varnel::reportError(why);
        return 1;
    }
    return 0;
}

// The tool's version, and libVarnel's version and build date: the same
// texts as libVarnel of the same build hands out.
std::string versionText()
{
    return std::string("varnel-keyhash " VARNEL_VERSION_TEXT "\nlibVarnel " VARNEL_VERSION_TEXT
                       ", built " VARNEL_BUILD_DATE_TEXT "\n");
}

int run(int argc, char **argv)
{
    // Every argument reaches the tool's own parser as it was given; no
    // application object takes any of them first.
    varnel::CommandLine line = varnel::parseCommandLine(varnel::commandLineArguments(argc, argv));
    switch (line.action) {
    case varnel::CommandLine::UsageError:
        varnel::reportError(line.text);
        varnel::writeText(stderr, "Try 'varnel-keyhash --help' for more information.\n");
        return 2;
    case varnel::CommandLine::Help:
        return writeInformation(line.text);
    case varnel::CommandLine::Version:
        return writeInformation(versionText());
    case varnel::CommandLine::Run:
        break;
    }

    // A URI is no file: neither a pattern of names nor one that -o could
    // write over.
    std::vector<varnel::FileName> files;
    std::vector<varnel::FileName> fileInputs;
    for (const varnel::FileName &argument : line.options.files) {
        if (varnel::isTokenUri(argument)) {
            files.push_back(argument);
            continue;
        }
        for (varnel::FileName &file : varnel::expandWildcards({argument})) {
            fileInputs.push_back(file);
            files.push_back(std::move(file));
        }
    }
    line.options.files = std::move(files);
    if (!line.options.output.empty()) {
        // As cp refuses to copy a file onto itself: nothing is read first.
        const std::string ownInput = varnel::targetAmongInputs(line.options.output, fileInputs);
        if (!ownInput.empty()) {
            varnel::reportError(ownInput);
            return 1;
        }
    }
    if (line.options.check)
        return varnel::runCheckMode(line.options);
    if (!line.options.expected.empty())
        return varnel::runExpectMode(line.options);
    return varnel::runHashMode(line.options);
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything opens a file, so that none becomes a standard stream.
    varnel::prepareStandardStreams();
    std::set_terminate([] {
        varnel::removeTemporaryFile();
        std::abort();
    });
    int status = 1;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc &) {
        // The output's temporary file went with the stack.
        varnel::removeTemporaryFile();
        varnel::reportOutOfMemory();
    }
    if (varnel::tokenSearchesLeftBehind()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
