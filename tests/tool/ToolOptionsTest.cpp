// SPDX-License-Identifier: Apache-2.0
// varnel-keyhash's command line: the spellings of options, usage errors,
// and the help that covers every option.

#include "TempFolder.h"
#include "TestData.h"
#include "ToolRun.h"

#include "command/OptionTable.h"
#include "output/OutputForms.h"

#include "Status.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

using tooltest::message;
using tooltest::tool;

// All five runs write to the same path and the whole file is compared, so a run that appended to
// the earlier text instead of replacing it would fail here.
TEST(ToolOptions, LongShortAndAttachedValuesMeanTheSame)
{
    const std::string key = testdata::keyPath("rsa2048.pem");
    const std::string hash = testdata::expectedHashOf("rsa2048.pem");
    const testdata::TempFolder folder;
    const std::string out = folder.file("out");
    // Between them the rows cover a value after "=", a value as the next argument, a value joined
    // to its short option (-oFILE) and options closed by "--". Each row has at least two
    // arguments, which the trace in the loop relies on.
    const std::vector<std::vector<std::string>> spellings = {
        {"--format=hex", "--output=" + out, key},
        {"--format", "hex", "--output", out, key},
        {"--format=hex", "-o", out, key},
        {"--format=hex", "-o" + out, key},
        {"-o", out, "--format", "hex", "--", key},
    };
    for (const std::vector<std::string> &args : spellings) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const testprocess::Result r = tool(args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        // With an output file named, the hash must go there and nowhere else, so standard output
        // stays empty.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(testdata::readFile(out), hash + "\n");
    }
    // Short options combine: -cw is -c -w.
    const std::string sums = folder.write("sums", hash + "  " + key + "\nnot a line\n");
    // The list holds one good line and one that cannot be parsed. The bad one is reported with its
    // line number, 2, and counted in the warning, but it does not change the exit status: the key
    // that could be checked matched, so the result is 0.
    const testprocess::Result combined = tool({"-cw", sums});
    EXPECT_EQ(combined.exitStatus, 0);
    EXPECT_EQ(combined.out, key + ": OK\n");
    EXPECT_EQ(combined.err, message(sums + ": 2: improperly formatted key hash line")
                                + message("WARNING: 1 line is improperly formatted"));
}

TEST(ToolOptions, AbbreviationsColonsAndDigitsAreAccepted)
{
    const std::string key = testdata::keyPath("rsa2048.pem");
    const std::string hash = testdata::expectedHashOf("rsa2048.pem");
    std::string colons;
    // Puts a colon before each pair of digits but the first: the 32 digits of a hash become 16
    // pairs with 15 colons, 47 characters in all.
    for (std::size_t i = 0; i < hash.size(); i += 2)
        colons += (i ? ":" : "") + hash.substr(i, 2);
    std::string lowerColons = colons;
    // std::tolower takes an int that must be representable as unsigned char, hence the cast before
    // the call; a plain char may be negative.
    for (char &c : lowerColons)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Case {
        std::vector<std::string> args;
        // The complete standard output, except in the --format=c row, where it is a fragment that
        // the output must contain.
        std::string out;
    };
    // A matching --expect prints nothing, so those rows expect empty output. The NUL that ends a
    // record under -z is built with std::string(1, '\0'), because the literal "\0" would convert
    // to an empty string. The array size 16 in the C row is the 32 hex digits counted as bytes.
    const Case cases[] = {
        {{"--expect=" + colons, key}, ""},
        {{"--expect", lowerColons, key}, ""},
        {{"--form=hex", key}, hash + "\n"},
        {{"--for", "hex", "--zer", key}, hash + std::string(1, '\0')},
        {{"--format=hex", "-z", key, key}, hash + std::string(1, '\0') + hash + std::string(1, '\0')},
        {{"--format=c", "--name=key2_v10", key}, "const unsigned char key2_v10[16]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const testprocess::Result r = tool(c.args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // rfind with position 0 can match only at the start, so this is a prefix test; it picks
        // the row whose expected text is a fragment.
        if (c.args[0].rfind("--format=c", 0) == 0)
            EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        else
            EXPECT_EQ(r.out, c.out);
    }
}

// Every argument reaches the tool as it was given: an argument that Qt's
// application object would have taken for its own is a FILE after "--" and
// a value after -o.
TEST(ToolOptions, ArgumentsThatQtWouldTakeReachTheTool)
{
    const testdata::TempFolder folder;
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    const std::string hash = testdata::expectedHashOf("rsa2048.pem");
    folder.write("victim.pem", pem);
    // The sum line names the key by a relative path, so it can be resolved only when the tool runs
    // inside the folder.
    folder.write("ok.sum", hash + "  victim.pem\n");
    // Runs the tool with the folder as its working directory, so that file names can be relative
    // and begin with a dash. The shell takes the folder as $0 and the tool with its arguments as
    // "$@", which passes each one on unsplit; exec then replaces the shell, so the exit status is
    // the tool's own.
    const auto inFolder = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", folder.path(), VARNEL_TOOL_FILE});
        return testprocess::run(args);
    };

    // The first list does not exist and the second does. The missing one must be reported by its
    // full name and make the status 1, while the second is still checked, which shows that neither
    // argument was dropped.
    const testprocess::Result check = inFolder({"-c", "--", "-qmljsdebugger=bad.sum", "ok.sum"});
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_EQ(check.out, "victim.pem: OK\n");
    EXPECT_EQ(check.err, message("-qmljsdebugger=bad.sum: No such file or directory"));

    const testprocess::Result written = inFolder({"-o", "-qmljsdebugger=out.sum", "victim.pem"});
    EXPECT_EQ(written.exitStatus, 0) << written.err;
    // If the argument after -o vanished, -o would take victim.pem as its value and the key would
    // be overwritten. The unchanged key and the file with the odd name together show that this did
    // not happen.
    EXPECT_EQ(testdata::readFile(folder.file("victim.pem")), pem);
    EXPECT_EQ(testdata::readFile(folder.file("-qmljsdebugger=out.sum")), hash + "  victim.pem\n");
}

TEST(ToolOptions, UsageErrorsExitWithTwoAndNameTheProblem)
{
    const std::string key = testdata::keyPath("rsa2048.pem");
    struct Case {
        std::vector<std::string> args;
        // The message without the program's prefix and without the closing hint; both are added
        // where the output is compared.
        std::string problem;
    };
    // Conflict rows use 32 times 'A', a well-formed hash, so that the conflict is the only thing
    // wrong. The colon rows each break one rule: 11:3E is paired properly but too short, 113E:
    // plus 28 digits has 32 digits but lacks a colon inside its first four, and the last begins
    // with a colon. The --jobs rows step just outside both ends of the range, 0 and 1025, and
    // problems given through -j are reported under the long name.
    const Case cases[] = {
        {{"--frobnicate", key}, "unrecognized option '--frobnicate'"},
        {{"--frobnicate=1", key}, "unrecognized option '--frobnicate=1'"},
        {{"--output"}, "option '--output' requires an argument"},
        {{"-o"}, "option requires an argument -- 'o'"},
        {{"--check=yes", key}, "option '--check' doesn't allow an argument"},
        {{"-x", key}, "invalid option -- 'x'"},
        {{"-cx", key}, "invalid option -- 'x'"},
        {{"--st", key}, "option '--st' is ambiguous; possibilities: '--status' '--strict'"},
        // Qt's own options are no options of this tool.
        {{"-qmljsdebugger=port:1234", key}, "invalid option -- 'q'"},
        {{"--qmljsdebugger=port:1234", key}, "unrecognized option '--qmljsdebugger=port:1234'"},
        {{"--help-all"}, "unrecognized option '--help-all'"},
        {{"--format=pdf", key}, "unknown output form 'pdf' (it is one of sum, hex, c, raw and json)"},
        {{"--format=json", "-z", key}, "--zero does not go with --format=json"},
        {{"--raw", "--format=hex", key}, "--raw and --format=hex conflict"},
        {{"--raw", key, key}, "--format=raw takes exactly one key"},
        {{"--format=c", key, key}, "--format=c takes exactly one key"},
        {{"--format=c", "--all", key}, "--all does not go with --format=c, which takes exactly one key"},
        {{"--raw", "-z", key}, "--zero does not go with --format=raw"},
        {{"--name=key", key}, "--name is meaningful only with --format=c"},
        {{"--format=c", "--name=2key", key}, "--name=2key: not a C identifier"},
        {{"--format=c", "--name=key-hash", key}, "--name=key-hash: not a C identifier"},
        {{"--format=c", "--name=static", key}, "--name=static: not a C identifier"},
        {{"--quiet", key}, "--quiet is meaningful only with --check"},
        {{"--strict", key}, "--strict is meaningful only with --check"},
        {{"-c", "--block", key}, "--block does not go with --check"},
        {{"-c", "--format=hex", key}, "--format does not go with --check"},
        {{"--expect=B0D13ED1", key}, "--expect=B0D13ED1: not a key hash (32 hex digits)"},
        {{"--expect=" + std::string(32, 'G'), key}, "--expect=" + std::string(32, 'G') + ": not a key hash (32 hex digits)"},
        {{"--block", "--expect=" + std::string(32, 'A'), key},
         "--expect=" + std::string(32, 'A') + ": not a public key block (552 hex digits)"},
        {{"--expect=" + std::string(32, 'A'), key, key}, "--expect checks exactly one key"},
        {{"--expect=" + std::string(32, 'A'), "--format=hex", key}, "--format does not go with --expect"},
        {{"--expect=" + std::string(32, 'A'), "-z", key}, "--zero does not go with --expect"},
        {{"--expect=" + std::string(32, 'A'), "--raw", key}, "--raw does not go with --expect"},
        {{"--expect=" + std::string(32, 'A'), "--name=key", key}, "--name does not go with --expect"},
        {{"--expect=" + std::string(32, 'A'), "--all", key}, "--all does not go with --expect"},
        {{"--expect=" + std::string(32, 'A'), "-o", "out", key}, "--output does not go with --expect"},
        {{"--expect=11:3E", key}, "--expect=11:3E: not a key hash (32 hex digits)"},
        {{"--expect=113E:" + std::string(28, 'A'), key}, "--expect=113E:" + std::string(28, 'A') + ": not a key hash (32 hex digits)"},
        {{"--expect=:" + std::string(32, 'A'), key}, "--expect=:" + std::string(32, 'A') + ": not a key hash (32 hex digits)"},
        {{"-c", "--skip-unhashable", key}, "--skip-unhashable does not go with --check"},
        {{"-c", "--expect=" + std::string(32, 'A'), key}, "--expect does not go with --check"},
        {{"-o", "", key}, "--output needs a file name"},
        {{"-j", "0", key}, "--jobs=0: not a number of threads (1 to 1024)"},
        {{"--jobs=1025", key}, "--jobs=1025: not a number of threads (1 to 1024)"},
        {{"-jfour", key}, "--jobs=four: not a number of threads (1 to 1024)"},
        {{"--jobs=-2", key}, "--jobs=-2: not a number of threads (1 to 1024)"},
        {{"-c", "-j", "", key}, "--jobs=: not a number of threads (1 to 1024)"},
    };
    // Copied into a vector because the rows made from the option table are appended below; an
    // array could not grow.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Every option of hash mode, from the table, with --check.
    for (const varnel::OptionSpec &entry : varnel::options()) {
        // Options of other modes are passed over, since the message expected below is the one for
        // an option that belongs to hash mode.
        if (entry.mode != varnel::OptionMode::Hash)
            continue;
        std::string spelled = std::string("--") + entry.longName;
        if (entry.valueName) {
            // The value has to suit its option, so that the clash with --check is the one problem:
            // 32 digits for a hash, hex for an output form, and "key" for the rest, which also
            // serves as a C identifier.
            const std::string value = entry.id == varnel::OptionId::Expect ? std::string(32, 'A')
                                      : entry.id == varnel::OptionId::Format ? "hex"
                                                                             : "key";
            spelled += "=" + value;
        }
        // The message names the option without its value: --format=hex is expected to give
        // "--format does not go with --check". An option added to the table for hash mode is
        // tested here without a new row.
        all.push_back({{"--check", spelled, key}, std::string("--") + entry.longName + " does not go with --check"});
    }
    for (const Case &c : all) {
        // Some rows, such as a lone --output, have a single argument, so the second is read only
        // when it exists.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : std::string()));
        const testprocess::Result r = tool(c.args);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.out, "");
        // Compared in full, so a second diagnostic or a missing hint fails as well. The hint
        // follows each problem on its own line, without the prefix that message() gives.
        EXPECT_EQ(r.err, message(c.problem) + "Try 'varnel-keyhash --help' for more information.\n");
    }
}

TEST(ToolOptions, HelpNamesEveryOption)
{
    for (const char *spelling : {"--help", "-h"}) {
        const testprocess::Result r = tool({spelling});
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("Usage: varnel-keyhash [options] [FILE...]\n", 0), 0u) << r.out;
        // Options that take a value are looked up with their placeholder, so help that lists the
        // name but leaves out the value fails too. "Exit status" stands for a section of the text,
        // not an option.
        for (const char *option : {"--check", "--quiet", "--status", "--strict", "--warn", "--ignore-missing",
                                   "--expect <HASH>", "--block", "--format <FORM>", "--raw", "--name <IDENT>",
                                   "--output <FILE>", "--zero", "--all", "--version", "--help", "Exit status"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
        // Nothing of Qt's own parser is left in it.
        for (const char *qtText : {"--help-all", "Displays help on commandline options", "Displays version"})
            EXPECT_EQ(r.out.find(qtText), std::string::npos) << qtText;
    }
}

namespace {

// The distinct words of `text` that match `pattern`.
std::set<std::string> wordsMatching(const std::string &text, const std::regex &pattern)
{
    std::set<std::string> words;
    // A default-constructed iterator marks the end of the matches. The word kept is capture group
    // 1, so `pattern` needs one group around the name; whatever it matches outside the group, such
    // as a backtick or a space, is left out. Repeated words collapse in the set.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        words.insert((*it)[1]);
    return words;
}

std::set<std::string> tableLongOptions()
{
    std::set<std::string> names;
    // The table holds long names without dashes; they are added here so that the names compare
    // directly with words taken from the page, the help or the completion.
    for (const varnel::OptionSpec &entry : varnel::options())
        names.insert(std::string("--") + entry.longName);
    return names;
}

} // namespace

// The page (docs/tool.md, also the man page) and --help name each option
// of the table, and no option that is not in it; each output form too.
TEST(ToolOptions, ThePageAndTheHelpNameExactlyTheTablesOptions)
{
    // The sets are compared for equality, so a documented option missing from the table fails just
    // like a table option missing from the text. Because the pattern stops at the last letter,
    // `--name` and `--name=VALUE` both yield --name.
    const std::string page = testdata::readFile(VARNEL_TOOL_PAGE);
    const testprocess::Result help = tool({"--help"});
    ASSERT_EQ(help.exitStatus, 0);
    // On the page an option is code: `--name`, `--name=VALUE`.
    EXPECT_EQ(wordsMatching(page, std::regex("`(--[a-z][a-z-]*[a-z])")), tableLongOptions());
    // Help text has no backticks, so a name must start the text or follow a character that is
    // neither a lower-case letter nor a dash. This keeps a match from beginning in the middle of a
    // longer word or a run of dashes.
    EXPECT_EQ(wordsMatching(help.out, std::regex("(?:^|[^a-z-])(--[a-z][a-z-]*[a-z])")), tableLongOptions());
    for (const varnel::OptionSpec &entry : varnel::options()) {
        // A zero shortName means that the option has only its long form, so there is no short
        // spelling to look for.
        if (!entry.shortName)
            continue;
        const std::string shortName = std::string("-") + entry.shortName;
        EXPECT_NE(page.find("`" + shortName + "`"), std::string::npos) << shortName;
        EXPECT_NE(help.out.find("  " + shortName + ", --" + entry.longName), std::string::npos) << shortName;
    }
    // On the page a form must head an entry of a definition list: its name as code, then a line
    // starting with an indented colon. A mention in running text does not count.
    for (const varnel::FormSpec &form : varnel::outputForms()) {
        EXPECT_NE(page.find(std::string("`") + form.name + "`\n    :   "), std::string::npos) << form.name;
        // The two spaces on each side matter for short names: "c" alone would be found inside
        // almost any word.
        EXPECT_NE(help.out.find(std::string("  ") + form.name + "  "), std::string::npos) << form.name;
    }
}

// The bash completion, made from the table, offers its options and forms.
TEST(ToolOptions, TheBashCompletionOffersTheTablesOptions)
{
#if !defined(VARNEL_BASH_COMPLETION)
    GTEST_SKIP() << "no shell completion in this build";
#else
    // Calls the completion function as bash would and returns what it offers. The script's $0 is
    // the completion file, $1 the command line, left unquoted so that it splits into COMP_WORDS,
    // and $2 the index of the word being completed, counted from 0 for the command name. Quote
    // marks inside `words` stay as characters, since bash does not remove quotes from an
    // expansion.
    const auto offered = [](const std::string &words, int current) {
        const testprocess::Result r = testprocess::run(
            {"/bin/bash", "-c",
             "source \"$0\" && COMP_WORDS=($1) && COMP_CWORD=$2 && { _varnel_keyhash; printf '%s\\n' \"${COMPREPLY[@]}\"; }",
             VARNEL_BASH_COMPLETION, words, std::to_string(current)});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        std::set<std::string> words_;
        for (std::size_t at = 0; at < r.out.size();) {
            const std::size_t end = r.out.find('\n', at);
            // With nothing to offer, printf still prints one empty line; skipping empty lines
            // makes that an empty set, which the --expect case below relies on.
            if (end > at)
                words_.insert(r.out.substr(at, end - at));
            at = end + 1;
        }
        return words_;
    };
    // A lone dash must bring up both spellings, so the short options are added to the long ones
    // from the table.
    std::set<std::string> all = tableLongOptions();
    std::set<std::string> forms;
    for (const varnel::OptionSpec &entry : varnel::options()) {
        if (entry.shortName)
            all.insert(std::string("-") + entry.shortName);
    }
    for (const varnel::FormSpec &form : varnel::outputForms())
        forms.insert(form.name);
    EXPECT_EQ(offered("varnel-keyhash -", 1), all);
    EXPECT_EQ(offered("varnel-keyhash --s", 1), (std::set<std::string>{"--status", "--strict", "--skip-unhashable"}));
    EXPECT_EQ(offered("varnel-keyhash --format ''", 2), forms);
    // Bash normally breaks words at "=", so --format=VALUE can reach the function as three words,
    // with the value at index 3. The next case passes the same spelling as one unbroken word and
    // expects just the form name back, not the whole word.
    EXPECT_EQ(offered("varnel-keyhash --format = ''", 3), forms);
    EXPECT_EQ(offered("varnel-keyhash --format=j", 1), std::set<std::string>{"json"});
    // A hash cannot be guessed, so nothing is offered, not even file names.
    EXPECT_EQ(offered("varnel-keyhash --expect ''", 2), std::set<std::string>{});
#endif
}

// The reasons of JSON Lines are the codes of the core's statuses (the C
// interface's list): the page names each status that the tool gives, every
// one but success and a null argument, which no command line can make.
TEST(ToolOptions, ThePageNamesTheStatusesAsJsonReasons)
{
    const std::string page = testdata::readFile(VARNEL_TOOL_PAGE);
    const std::size_t from = page.find("`reason` is one of ");
    const std::size_t to = page.find(", and `message`", from);
    // Both marks must be found before the text between them is cut out: with npos the offsets
    // below would wrap around and the slice would be meaningless.
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // 19 is the length of "`reason` is one of ". Starting after it keeps `reason` itself, which
    // the pattern would also match, out of the set of codes.
    const std::set<std::string> named = wordsMatching(page.substr(from + 19, to - from - 19), std::regex("`([a-z_]+)`"));
    std::set<std::string> given;
    for (const varnel::core::StatusInfo &status : varnel::core::kStatusTable) {
        if (status.status != varnel::core::Status::Written && status.status != varnel::core::Status::NullArgument)
            given.insert(status.code);
    }
    // Equality works both ways: a status added to the core table needs its code on the page, and a
    // code removed from the table must leave the page too.
    EXPECT_EQ(named, given);
}
