// SPDX-License-Identifier: Apache-2.0
// varnel-keyhash: prints the key hash of RSA keys, one line per key, and
// checks lists of them.

#include "command/CheckMode.h"
#include "command/HashMode.h"
#include "command/Options.h"
#include "output/Output.h"
#include "system/Console.h"
#include "system/FileNames.h"
#include "system/ReplacingFile.h"
#include "system/StandardStreams.h"

#include "VarnelBuildDate.h"
#include "VarnelVersion.h"

#include <cstdlib>
#include <exception>
#include <new>
#include <string>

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

    line.options.files = varnel::expandWildcards(line.options.files);
    if (!line.options.output.empty()) {
        // As cp refuses to copy a file onto itself: nothing is read first.
        const std::string ownInput = varnel::targetAmongInputs(line.options.output, line.options.files);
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
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        // The output's temporary file went with the stack.
        varnel::removeTemporaryFile();
        varnel::reportOutOfMemory();
        return 1;
    }
}
