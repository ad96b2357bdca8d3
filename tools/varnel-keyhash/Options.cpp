// SPDX-License-Identifier: Apache-2.0
#include "Options.h"

#include "KeyHasher.h"

#include <QtCore/QCommandLineOption>
#include <QtCore/QCommandLineParser>

#include <utility>
#include <vector>

namespace varnel {
namespace {

const char kAfterOptions[] =
    "\n"
    "Keys may be PEM or DER: a public key (SubjectPublicKeyInfo or PKCS #1), an\n"
    "unencrypted private key (PKCS #1 or PKCS #8), an X.509 certificate or a\n"
    "certificate request (PKCS #10). The key hash exists for moduli of %1 to\n"
    "%2 bits. A file with more than one RSA key gives the first one's, and a\n"
    "warning.\n"
    "\n"
    "PKCS #12 files, EC private keys, and OpenSSH and SSH2 keys are not read;\n"
    "the failure names the form and, for all but EC keys, the command (with the\n"
    "file's name) that writes a key this tool reads:\n"
    "  openssl pkcs12 -in FILE -nokeys -clcerts | varnel-keyhash    (PKCS #12)\n"
    "  ssh-keygen -e -m PKCS8 -f FILE | varnel-keyhash              (OpenSSH)\n"
    "  ssh-keygen -i -m RFC4716 -f FILE |\n"
    "      ssh-keygen -e -m PKCS8 -f /dev/stdin | varnel-keyhash    (SSH2)\n"
    "\n"
    "Names that hold a newline, a carriage return or a backslash are written\n"
    "with those escaped (\\n, \\r, \\\\) on a line that starts with a backslash,\n"
    "as sha256sum writes them; --check reads them back. Elsewhere than on\n"
    "Windows a name is the bytes it was given as, whatever the locale.\n"
    "\n"
    "On Windows, a FILE with * or ? that names no file is expanded; names are\n"
    "written as UTF-8 (wide characters on a console); lines end in LF, and\n"
    "--check reads LF and CR LF lines.\n"
    "\n"
    "Exit status: 0 when every key was hashed (or every listed key matched),\n"
    "1 when any was not, 2 for a usage error.\n"
    "\n"
    "Examples:\n"
    "  varnel-keyhash key.pem cert.der > keys.sum\n"
    "  varnel-keyhash --check keys.sum\n"
    "  varnel-keyhash --expect=B0D13ED14B52C79DDB78F98A2EC76396 key.pem\n"
    "  varnel-keyhash --block --format=c --name=signing_key -o key_block.h key.pem\n"
    "  openssl pkey -in private.pem -pubout | varnel-keyhash\n";

bool isHex(const std::string &text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return !text.empty();
}

const char *formName(OutputForm form)
{
    switch (form) {
    case OutputForm::Sum: return "sum";
    case OutputForm::Hex: return "hex";
    case OutputForm::C: return "c";
    case OutputForm::Raw: return "raw";
    }
    return "";
}

CommandLine usageError(std::string message)
{
    CommandLine line;
    line.action = CommandLine::UsageError;
    line.text = std::move(message);
    return line;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Print the key hash of the RSA key in each FILE: 32 hex digits, two spaces\n"
        "and the file name, one line a key, as sha256sum does. With no FILE, or\n"
        "when FILE is -, read standard input.");
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();

    const QCommandLineOption check({"c", "check"},
        "Read HASH  NAME lines from the FILEs and check that the key of each NAME"
        " has that key hash (or public key block).");
    const QCommandLineOption quiet("quiet", "With --check: print no OK lines.");
    const QCommandLineOption status("status", "With --check: print nothing; the exit status tells.");
    const QCommandLineOption strict("strict", "With --check: improperly formatted lines fail.");
    const QCommandLineOption warn({"w", "warn"}, "With --check: name each improperly formatted line.");
    const QCommandLineOption ignoreMissing("ignore-missing",
        "With --check: pass over listed files that do not exist.");
    const QCommandLineOption expect("expect",
        "Exit with 0 when the key of FILE has key hash HASH, with 1 (saying why) "
        "when not.", "HASH");
    const QCommandLineOption block("block",
        "The 276-byte public key block (modulus field, then Np field) in place of"
        " the key hash; its SHA-256 begins with the key hash.");
    const QCommandLineOption format("format",
        "Output form: sum (HASH  NAME, the default), hex (digits alone), c (a C "
        "array definition) or raw (bytes). c and raw take exactly one key.",
        "FORM");
    const QCommandLineOption raw("raw", "The same as --format=raw.");
    const QCommandLineOption name("name",
        "The array's name for --format=c: a C identifier. Default: "
        "varnel_key_hash, or varnel_key_block with --block.", "IDENT");
    const QCommandLineOption output({"o", "output"},
        "Write to FILE, through a temporary file in its folder that replaces FILE"
        " only when the run succeeds.", "FILE");
    const QCommandLineOption zero({"z", "zero"},
        "End each line with a zero byte, not a newline, and write names as they "
        "are. --check reads such lines with or without it.");
    const QCommandLineOption all("all",
        "Every RSA key of a FILE, one line each: NAME, NAME:2, NAME:3 ...");
    for (const QCommandLineOption &option : {check, quiet, status, strict, warn, ignoreMissing, expect,
                                             block, format, raw, name, output, zero, all})
        parser.addOption(option);
    parser.addPositionalArgument("FILE", "Key files; with --check, files of HASH  NAME lines.",
                                 "[FILE...]");

    if (!parser.parse(arguments))
        return usageError(parser.errorText().toStdString());

    CommandLine line;
    // Qt adds --help-all for its own options, which this tool has none of.
    if (parser.isSet(help) || parser.isSet("help-all")) {
        // Qt starts the usage line with the program's path as it was run.
        QString text = parser.helpText();
        const auto usageEnd = text.indexOf('\n');
        text.replace(0, usageEnd, "Usage: varnel-keyhash [options] [FILE...]");
        line.action = CommandLine::Help;
        text += QString(kAfterOptions)
                    .arg(layout::kShortestModulusBits)
                    .arg(layout::kLongestModulusBits);
        line.text = text.toStdString();
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Version;
        return line;
    }

    line.action = CommandLine::Run;
    ToolOptions &o = line.options;
    o.check = parser.isSet(check);
    o.quiet = parser.isSet(quiet);
    o.status = parser.isSet(status);
    o.strict = parser.isSet(strict);
    o.warn = parser.isSet(warn);
    o.ignoreMissing = parser.isSet(ignoreMissing);
    o.block = parser.isSet(block);
    o.all = parser.isSet(all);
    o.zero = parser.isSet(zero);
    o.output = parser.value(output);
    o.files = parser.positionalArguments();
    if (o.files.isEmpty())
        o.files << "-";

    if (parser.isSet(output) && o.output.isEmpty())
        return usageError("--output needs a file name");
    if (parser.isSet(format)) {
        const QString value = parser.value(format);
        bool known = false;
        for (OutputForm form : {OutputForm::Sum, OutputForm::Hex, OutputForm::C, OutputForm::Raw}) {
            if (value == formName(form)) {
                o.form = form;
                known = true;
            }
        }
        if (!known)
            return usageError("unknown output form '" + value.toStdString()
                              + "' (it is one of sum, hex, c and raw)");
    }
    if (parser.isSet(raw)) {
        if (parser.isSet(format) && o.form != OutputForm::Raw)
            return usageError(std::string("--raw and --format=") + formName(o.form) + " conflict");
        o.form = OutputForm::Raw;
    }

    // Options of one mode given in another.
    const std::vector<std::pair<const QCommandLineOption *, const char *>> checkOnly = {
        {&quiet, "--quiet"}, {&status, "--status"}, {&strict, "--strict"}, {&warn, "--warn"},
        {&ignoreMissing, "--ignore-missing"}};
    const std::vector<std::pair<const QCommandLineOption *, const char *>> hashOnly = {
        {&block, "--block"}, {&format, "--format"}, {&raw, "--raw"}, {&name, "--name"}, {&all, "--all"},
        {&expect, "--expect"}};
    if (!o.check) {
        for (const auto &option : checkOnly) {
            if (parser.isSet(*option.first))
                return usageError(std::string(option.second) + " is meaningful only with --check");
        }
    } else {
        for (const auto &option : hashOnly) {
            if (parser.isSet(*option.first))
                return usageError(std::string(option.second) + " does not go with --check");
        }
        return line;
    }

    if (parser.isSet(expect)) {
        o.expected = parser.value(expect).toUpper().toStdString();
        const std::size_t digits = 2u * (o.block ? layout::kBlockSize : layout::kKeyHashSize);
        if (o.expected.size() != digits || !isHex(o.expected))
            return usageError("--expect=" + parser.value(expect).toStdString() + ": not "
                              + (o.block ? "a public key block (" : "a key hash (")
                              + std::to_string(digits) + " hex digits)");
        for (const QCommandLineOption *option : {&format, &raw, &name, &all, &output, &zero}) {
            if (parser.isSet(*option))
                return usageError("--" + option->names().constLast().toStdString()
                                  + " does not go with --expect");
        }
        if (o.files.size() != 1)
            return usageError("--expect checks exactly one key");
        return line;
    }

    const bool oneKeyForm = o.form == OutputForm::C || o.form == OutputForm::Raw;
    if (oneKeyForm && o.files.size() != 1)
        return usageError(std::string("--format=") + formName(o.form) + " takes exactly one key");
    if (oneKeyForm && o.all)
        return usageError(std::string("--all does not go with --format=") + formName(o.form)
                          + ", which takes exactly one key");
    if (oneKeyForm && o.zero)
        return usageError(std::string("--zero does not go with --format=") + formName(o.form));
    if (parser.isSet(name)) {
        if (o.form != OutputForm::C)
            return usageError("--name is meaningful only with --format=c");
        o.cName = parser.value(name).toStdString();
        if (!isCIdentifier(o.cName))
            return usageError("--name=" + o.cName + ": not a C identifier");
    } else {
        o.cName = o.block ? "varnel_key_block" : "varnel_key_hash";
    }
    return line;
}

} // namespace varnel
