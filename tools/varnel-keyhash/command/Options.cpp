// SPDX-License-Identifier: Apache-2.0
#include "command/Options.h"

#include "command/ArgumentParser.h"
#include "output/CHeader.h"
#include "reading/PemLabels.h"
#include "reading/UnreadForms.h"
#include "system/Cores.h"
#include "system/FileNames.h"

#include "KeyHashLayout.h"

#include <algorithm>
#include <map>
#include <utility>

namespace varnel {
namespace {

// Printed as it stands, without wrapped(), so its line breaks are set by hand and must keep to the
// width of the help.
const char kDescription[] =
    "Print the key hash of the RSA key in each FILE: 32 hex digits, two spaces\n"
    "and the file name, one line a key, as sha256sum does. With no FILE, or\n"
    "when FILE is -, read standard input.\n";

// Each paragraph is wrapped to the width of the help; @NAME@ stands for
// text from the tables.
const char *const kAfterOptions[] = {
    "Keys may be PEM or DER: @FORMS@. The key hash exists for moduli of @SHORTEST@ to @LONGEST@ bits. A file with"
    " more than one RSA key gives the first one's, and a warning.",
    "@UNREAD@ are not read; the failure names the form and, where it holds an RSA key, the command that writes"
    " a key this tool reads:",
};

// Also printed unwrapped: the examples and the indented lines would lose their layout if they were
// filled like the paragraphs above.
const char kNames[] =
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
    "  varnel-keyhash 'pkcs11:token=signing;object=firmware;type=public'\n"
    "  openssl pkey -in private.pem -pubout | varnel-keyhash\n";

constexpr std::size_t kHelpWidth = 79;

// More threads than this would only take memory.
constexpr unsigned long kMaxJobs = 1024;

// Replaces every occurrence of `from`. `from` must not be empty, since an empty string is found at
// each position and the loop would not end.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again: "a" to "aa" turns "ba" into "baa" and stops.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// `text` in lines of at most kHelpWidth, each after `indent` spaces; the
// first line goes on after `first`, which is padded to the indent.
std::string wrapped(std::string first, const std::string &text, std::size_t indent)
{
    std::string out;
    // A `first` that reaches the indent gets a line of its own and the text starts below it. The
    // test for an empty `first` matters when the indent is 0: without it a paragraph would begin
    // with a blank line.
    std::string line = first.size() < indent || first.empty() ? first + std::string(indent - first.size(), ' ')
                                             : first + "\n" + std::string(indent, ' ');
    bool lineEmpty = true;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        // Two blanks in a row give an empty word, which adds just its own blank. That keeps the
        // double space of "HASH  NAME" within a line.
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        // Measures from the last line break in `line`. Without one, rfind gives npos, and the
        // unsigned arithmetic wraps round to the whole size, which is the width wanted.
        const std::size_t width = line.size() - line.rfind('\n') - 1;
        // The added 1 is the blank before the word. With 70 columns used, a word of 8 still fits
        // (79) and one of 9 moves down. A word on an empty line is taken whatever its length, so
        // an overlong one is not cut.
        if (!lineEmpty && width + 1 + word.size() > kHelpWidth) {
            line += "\n" + std::string(indent, ' ');
            lineEmpty = true;
        }
        line += (lineEmpty ? "" : " ") + word;
        lineEmpty = false;
    }
    out += line + "\n";
    return out;
}

std::string spelling(const OptionSpec &entry)
{
    std::string text = "  ";
    if (entry.shortName)
        text += std::string("-") + entry.shortName + ", ";
    text += std::string("--") + entry.longName;
    if (entry.valueName)
        text += std::string(" <") + entry.valueName + ">";
    return text;
}

// "a, b and c", or with `last` "or", "a, b or c".
std::string listed(const std::vector<std::string> &words, const char *last = "and")
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The last word gets the conjunction and the others a comma: two words give "a and b", a
        // single one stands alone, and an empty list gives an empty string.
        if (i > 0)
            text += i + 1 == words.size() ? std::string(" ") + last + " " : ", ";
        text += words[i];
    }
    return text;
}

// The names of the forms for which `holds` is true.
std::vector<std::string> formNames(bool (*holds)(const FormSpec &))
{
    std::vector<std::string> names;
    for (const FormSpec &form : outputForms()) {
        if (holds(form))
            names.push_back(form.name);
    }
    return names;
}

bool anyForm(const FormSpec &)
{
    return true;
}

bool takesOneKey(const FormSpec &form)
{
    return form.oneKeyOnly;
}

bool takesName(const FormSpec &form)
{
    return form.takesName;
}

bool isHex(const std::string &text)
{
    // all_of is true for an empty range, so emptiness is tested apart.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// HASH as 32 (or 552) hex digits, or as the colon-separated pairs that
// openssl prints (11:3E:...); upper case, without colons. Empty when it is
// neither.
std::string hexValue(const std::string &text)
{
    std::string digits;
    if (text.find(':') == std::string::npos) {
        digits = text;
    } else {
        // Steps over two digits and a colon: "11:3E" gives pairs at 0 and 3 and ends at 6. The
        // bound includes text.size() so that "11:" is refused, as the pair after its last colon is
        // empty. Whether the pairs are hex digits is left to isHex below.
        for (std::size_t at = 0; at <= text.size(); at += 3) {
            const std::string pair = text.substr(at, 2);
            if (pair.size() != 2 || (at + 2 < text.size() && text[at + 2] != ':'))
                return {};
            digits += pair;
        }
    }
    if (!isHex(digits))
        return {};
    // runExpectMode compares the values as text, so upper and lower case have to become one
    // spelling first.
    std::transform(digits.begin(), digits.end(), digits.begin(),
                   [](char c) { return static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c); });
    return digits;
}

CommandLine usageError(std::string message)
{
    CommandLine line;
    line.action = CommandLine::UsageError;
    line.text = std::move(message);
    return line;
}

std::string dashed(OptionId id)
{
    return std::string("--") + option(id).longName;
}

} // namespace

std::string helpText()
{
    // The help texts start two columns after the longest spelling. That is "  -o, --output <FILE>"
    // with 21 characters, which makes the indent 23.
    std::size_t indent = 0;
    for (const OptionSpec &entry : options())
        indent = std::max(indent, spelling(entry).size() + 2);
    std::string text = "Usage: varnel-keyhash [options] [FILE...]\n";
    text += kDescription;
    text += "\nOptions:\n";
    for (const OptionSpec &entry : options()) {
        text += wrapped(spelling(entry), entry.help, indent);
        if (entry.id != OptionId::Format)
            continue;
        // The forms are listed under --format, two columns further in, with their own help aligned
        // behind the longest form name.
        std::size_t nameWidth = 0;
        for (const FormSpec &form : outputForms())
            nameWidth = std::max(nameWidth, std::string(form.name).size());
        for (const FormSpec &form : outputForms()) {
            const std::string name = std::string(indent + 2, ' ') + form.name;
            text += wrapped(name, form.help, indent + 2 + nameWidth + 2);
        }
        text += wrapped(std::string(), listed(formNames(takesOneKey)) + " take exactly one key.", indent);
    }
    text += "\nArguments:\n";
    text += wrapped("  FILE",
                    "Key files, or pkcs11: URIs of keys in PKCS #11 tokens (a file of such a name is"
                    " ./pkcs11:...); with --check, files of HASH  NAME lines, whose NAMEs may be URIs too.",
                    indent);
    // Each paragraph is copied because the placeholders are filled in the copy. They are filled
    // before wrapping, so that lines are broken by the length of the real text.
    for (std::string paragraph : kAfterOptions) {
        paragraph = replaced(paragraph, "@FORMS@", listed(formsReadHelp(), "or"));
        paragraph = replaced(paragraph, "@SHORTEST@", std::to_string(layout::kShortestModulusBits));
        paragraph = replaced(paragraph, "@LONGEST@", std::to_string(layout::kLongestModulusBits));
        paragraph = replaced(paragraph, "@UNREAD@", listed(unreadFormsHelp()));
        text += "\n" + wrapped(std::string(), paragraph, 0);
    }
    // Continues the last paragraph of kAfterOptions, which ends in a colon; a paragraph added
    // after that one would come between it and the commands.
    text += suggestedCommandsHelp();
    text += kNames;
    return text;
}

// Works in stages: split the arguments, answer --help and --version, fill in the options, then
// check how they combine. The first error found is returned. The checks for --check and --expect
// return early, so what follows them concerns hash mode.
CommandLine parseCommandLine(const std::vector<FileName> &arguments)
{
    // The first argument is the program's name and is skipped; the test keeps the iterator in
    // range when there are no arguments at all.
    const ParsedArguments parsed =
        parseArguments(std::vector<FileName>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()), options());
    if (!parsed.error.empty())
        return usageError(parsed.error);

    std::map<OptionId, FileName> given;
    for (const GivenOption &o : parsed.options)
        given[o.id] = o.value; // the last one counts
    const auto isSet = [&](OptionId id) { return given.count(id) > 0; };
    // An option that was not given yields an empty name, the same as one given with an empty
    // value; isSet tells the two apart.
    const auto valueOf = [&](OptionId id) { return isSet(id) ? given.at(id) : FileName(); };

    CommandLine line;
    // Comes before the checks on combinations, so --help still answers beside options that
    // conflict. An argument that could not be parsed has already been reported.
    if (isSet(OptionId::Help)) {
        line.action = CommandLine::Help;
        line.text = helpText();
        return line;
    }
    if (isSet(OptionId::Version)) {
        line.action = CommandLine::Version;
        return line;
    }

    line.action = CommandLine::Run;
    ToolOptions &o = line.options;
    o.check = isSet(OptionId::Check);
    o.quiet = isSet(OptionId::Quiet);
    o.status = isSet(OptionId::Status);
    o.strict = isSet(OptionId::Strict);
    o.warn = isSet(OptionId::Warn);
    o.ignoreMissing = isSet(OptionId::IgnoreMissing);
    o.block = isSet(OptionId::Block);
    o.all = isSet(OptionId::All);
    o.skipUnhashable = isSet(OptionId::SkipUnhashable);
    o.zero = isSet(OptionId::Zero);
    o.output = valueOf(OptionId::Output);
    o.jobs = usableCores();
    if (isSet(OptionId::Jobs)) {
        const std::string text = nameBytes(valueOf(OptionId::Jobs));
        // The digit test refuses "-1" and "+4", which stoul would accept. Four digits are enough
        // for kMaxJobs and keep stoul from throwing on a number too large. Text that fails becomes
        // 0, which the range check below rejects together with a real 0.
        const bool digits = !text.empty() && text.size() <= 4
                            && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        const unsigned long jobs = digits ? std::stoul(text) : 0;
        if (jobs < 1 || jobs > kMaxJobs)
            return usageError("--jobs=" + text + ": not a number of threads (1 to " + std::to_string(kMaxJobs) + ")");
        o.jobs = static_cast<unsigned>(jobs);
    }
    o.files = parsed.operands;
    // From here on `files` has at least one entry, which runHashMode and runExpectMode rely on.
    if (o.files.empty())
        o.files.push_back(kStandardInputName);

    if (isSet(OptionId::Output) && o.output.empty())
        return usageError("--output needs a file name");
    if (isSet(OptionId::Format)) {
        const std::string name = nameBytes(valueOf(OptionId::Format));
        o.form = outputFormNamed(name);
        if (!o.form)
            return usageError("unknown output form '" + name + "' (it is one of " + listed(formNames(anyForm))
                              + ")");
    }
    if (isSet(OptionId::Raw)) {
        const FormSpec *raw = outputFormNamed("raw");
        // Compares entries of the form table, so --raw with --format=raw passes and any other form
        // conflicts, whichever option came first.
        if (isSet(OptionId::Format) && o.form != raw)
            return usageError(std::string("--raw and --format=") + o.form->name + " conflict");
        o.form = raw;
    }

    // Options of one mode given in another.
    for (const OptionSpec &entry : options()) {
        if (!isSet(entry.id))
            continue;
        // For example --quiet without --check stops here, and --block with --check stops at the
        // test below.
        if (!o.check && entry.mode == OptionMode::Check)
            return usageError(dashed(entry.id) + " is meaningful only with --check");
        if (o.check && entry.mode == OptionMode::Hash)
            return usageError(dashed(entry.id) + " does not go with --check");
    }
    // Nothing below concerns --check: --expect, --format and --name are Hash options and were
    // refused above.
    if (o.check)
        return line;

    if (isSet(OptionId::Expect)) {
        const std::string text = nameBytes(valueOf(OptionId::Expect));
        o.expected = hexValue(text);
        // Two digits a byte. hexValue returns an empty string for text that is not hex, so this
        // length test catches malformed values as well as short or long ones.
        const std::size_t digits = 2u * (o.block ? layout::kBlockSize : layout::kKeyHashSize);
        if (o.expected.size() != digits)
            return usageError("--expect=" + text + ": not " + (o.block ? "a public key block (" : "a key hash (")
                              + std::to_string(digits) + " hex digits)");
        // The mode alone does not settle this: --output and --zero go with every mode but write
        // nothing useful here, so withExpect refuses them. --block passes and selects the longer
        // value.
        for (const OptionSpec &entry : options()) {
            if (isSet(entry.id) && !entry.withExpect)
                return usageError(dashed(entry.id) + " does not go with --expect");
        }
        // With no FILE the list holds standard input, so a key from a pipe passes.
        if (o.files.size() != 1)
            return usageError("--expect checks exactly one key");
        return line;
    }

    // Without --format or --raw this is the form that ToolOptions starts with; it must not be
    // null.
    const FormSpec &form = *o.form;
    if (form.oneKeyOnly && o.files.size() != 1)
        return usageError(std::string("--format=") + form.name + " takes exactly one key");
    if (form.oneKeyOnly && o.all)
        return usageError(std::string("--all does not go with --format=") + form.name
                          + ", which takes exactly one key");
    if (!form.zeroAllowed && o.zero)
        return usageError(std::string("--zero does not go with --format=") + form.name);
    if (isSet(OptionId::Name)) {
        if (!form.takesName)
            return usageError("--name is meaningful only with --format=" + listed(formNames(takesName)));
        o.cName = nameBytes(valueOf(OptionId::Name));
        // The name ends up as an identifier in C source, so it is checked before any key is read.
        if (!isCIdentifier(o.cName))
            return usageError("--name=" + o.cName + ": not a C identifier");
    } else {
        // Set for every form, though FormSpec's takesName tells which of them use it.
        o.cName = o.block ? "varnel_key_block" : "varnel_key_hash";
    }
    return line;
}

} // namespace varnel
