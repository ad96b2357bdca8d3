// SPDX-License-Identifier: Apache-2.0
// varnel-keyhash: prints the key hash of RSA keys, one line per key, and
// checks lists of them.

#include "CheckMode.h"
#include "Console.h"
#include "FileNames.h"
#include "HashMode.h"
#include "Options.h"
#include "Output.h"

#include <VarnelLib.h>

#include <QtCore/QCoreApplication>

#include <string>

namespace {

// Help and version text, checked like every other output.
int writeInformation(const std::string &text)
{
    varnel::Output out{QString()};
    std::string why;
    out.open(why);
    out.text(text);
    if (!out.finish(true, why)) {
        varnel::reportError(why);
        return 1;
    }
    return 0;
}

std::string versionText()
{
    return std::string("varnel-keyhash ") + VarnelLib::getVersion() + "\nlibVarnel "
           + VarnelLib::getVersion() + ", built " + VarnelLib::getBuildDate() + "\n";
}

} // namespace

int main(int argc, char **argv)
{
    // LF line ends on every system: no text-mode translation on Windows.
    varnel::setBinaryMode(stdout);
    varnel::setBinaryMode(stderr);
    // Arguments come from the UTF-16 command line on Windows; elsewhere they
    // are names as bytes, taken whatever the locale.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("varnel-keyhash");
    QCoreApplication::setApplicationVersion(VarnelLib::getVersion());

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

#if defined(_WIN32)
    line.options.files = varnel::expandWildcards(line.options.files);
#endif
    if (line.options.check)
        return varnel::runCheckMode(line.options);
    if (!line.options.expected.empty())
        return varnel::runExpectMode(line.options);
    return varnel::runHashMode(line.options);
}
