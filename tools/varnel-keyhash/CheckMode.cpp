// SPDX-License-Identifier: Apache-2.0
#include "CheckMode.h"

#include "Console.h"
#include "FileNames.h"
#include "KeyHasher.h"
#include "NameEscaping.h"
#include "Output.h"
#include "OutputForms.h"

#include "KeyHashLayout.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace varnel {
namespace {

struct Counts {
    int properLines = 0;
    int malformed = 0;
    int unreadable = 0;
    int mismatched = 0;
    int verified = 0;
};

// The counts in sha256sum's words, on standard error.
void reportCounts(const Counts &counts)
{
    if (counts.malformed > 0)
        reportError("WARNING: " + std::to_string(counts.malformed)
                    + (counts.malformed == 1 ? " line is" : " lines are") + " improperly formatted");
    if (counts.unreadable > 0)
        reportError("WARNING: " + std::to_string(counts.unreadable)
                    + (counts.unreadable == 1 ? " listed file" : " listed files") + " could not be read");
    if (counts.mismatched > 0)
        reportError("WARNING: " + std::to_string(counts.mismatched)
                    + (counts.mismatched == 1 ? " computed checksum" : " computed checksums")
                    + " did NOT match");
}

// A name as check mode shows it: escaped, after a backslash, when it holds
// a line end, as sha256sum shows it.
std::string shownName(const std::string &name)
{
    if (name.find_first_of("\n\r") == std::string::npos)
        return name;
    return "\\" + escapeName(name);
}

// A check file holds a line per key; more than this is not one.
constexpr std::size_t kMaxCheckFileSize = 256u << 20;

// The file that a listed name stands for, and which of its keys: the name
// itself, or for "NAME:K" (as --all writes them) key K of NAME when no file
// has the whole name.
QString listedFile(const QString &name, std::size_t &keyIndex)
{
    keyIndex = 0;
    if (name == "-" || fileExists(name))
        return name;
    const auto colon = name.lastIndexOf(':');
    const QString number = name.mid(colon + 1);
    if (colon <= 0 || number.isEmpty() || number.size() > 9)
        return name;
    for (const QChar c : number) {
        if (c < '0' || c > '9')
            return name;
    }
    const uint k = number.toUInt();
    const QString prefix = name.left(colon);
    if (k < 2 || !fileExists(prefix))
        return name;
    keyIndex = k - 1;
    return prefix;
}

class Checker {
public:
    Checker(const ToolOptions &options, Output &out) : options_(options), out_(out) {}

    // Checks one check file; false when anything in it failed.
    bool checkFile(const QString &checkFile)
    {
        const std::string checkName = quotedName(nameBytes(checkFile));
        std::vector<unsigned char> read;
        const ReadFailure failure = readInput(checkFile, kMaxCheckFileSize, read);
        if (failure) {
            // A check file that cannot be opened is told in sha256sum's
            // words: the system's reason alone.
            reportError(checkName + ": " + systemReason(failure, kMaxCheckFileSize, "check file"));
            return false;
        }
        const std::string bytes(read.begin(), read.end());
        Counts counts;
        // Lines that end in a zero byte (written with -z) are read as such,
        // asked for or not: no other line holds one.
        const bool zero = options_.zero || bytes.find('\0') != std::string::npos;
        const char end = zero ? '\0' : '\n';
        std::size_t lineNumber = 0;
        for (std::size_t at = 0; at < bytes.size();) {
            std::size_t stop = bytes.find(end, at);
            if (stop == std::string::npos)
                stop = bytes.size();
            std::string line = bytes.substr(at, stop - at);
            at = stop + 1;
            ++lineNumber;
            // One check file serves Windows and Linux: CR LF ends a line too.
            if (!zero && !line.empty() && line.back() == '\r')
                line.pop_back();
            CheckLine parsed;
            if (!parseCheckLine(line, zero, parsed)) {
                ++counts.malformed;
                if (options_.warn)
                    reportError(checkName + ": " + std::to_string(lineNumber)
                                + ": improperly formatted key hash line");
                continue;
            }
            ++counts.properLines;
            checkKey(parsed, counts);
        }

        if (counts.properLines == 0) {
            reportError(checkName + ": no properly formatted key hash lines found");
            return false;
        }
        if (!options_.status)
            reportCounts(counts);
        const bool anyChecked = counts.verified + counts.mismatched + counts.unreadable > 0;
        if (options_.ignoreMissing && !anyChecked) {
            if (!options_.status)
                reportError(checkName + ": no file was verified");
            return false;
        }
        return counts.unreadable == 0 && counts.mismatched == 0
               && !(options_.strict && counts.malformed > 0);
    }

private:
    void checkKey(const CheckLine &line, Counts &counts)
    {
        const QString listed = nameFromBytes(line.name);
        std::size_t keyIndex = 0;
        const QString file = listedFile(listed, keyIndex);
        if (options_.ignoreMissing && file != "-" && !fileExists(file))
            return;

        // The -o file is not read: its report would replace it.
        InputOutcome input;
        if (file != "-" && out_.isTarget(fileIdentity(file)))
            input.failure = "is the output file, which is not read";
        else
            input = hashKeyFile(file, keyIndex > 0);
        std::string failure = input.failure;
        const KeyHashOutcome *key = nullptr;
        if (failure.empty()) {
            if (keyIndex < input.keys.size()) {
                key = &input.keys[keyIndex];
                failure = key->failure;
            } else {
                failure = "holds no RSA key number " + std::to_string(keyIndex + 1);
            }
        }
        if (!failure.empty()) {
            ++counts.unreadable;
            if (!options_.status) {
                reportError(quotedName(line.name) + ": " + failure);
                out_.text(shownName(line.name) + ": FAILED open or read\n");
            }
            return;
        }

        const bool isBlock = line.expected.size() == 2u * layout::kBlockSize;
        const std::string actual = isBlock ? hexDigits(key->block.data(), key->block.size())
                                           : hexDigits(key->hash.data(), key->hash.size());
        if (actual == line.expected) {
            ++counts.verified;
            if (!options_.quiet && !options_.status)
                out_.text(shownName(line.name) + ": OK\n");
        } else {
            ++counts.mismatched;
            if (!options_.status)
                out_.text(shownName(line.name) + ": FAILED\n");
        }
    }

    const ToolOptions &options_;
    Output &out_;
};

} // namespace

bool parseCheckLine(const std::string &line, bool zero, CheckLine &parsed)
{
    std::size_t at = 0;
    const bool escaped = !zero && !line.empty() && line[0] == '\\';
    if (escaped)
        at = 1;
    const std::size_t digitsStart = at;
    while (at < line.size() && std::isxdigit(static_cast<unsigned char>(line[at])))
        ++at;
    const std::size_t digits = at - digitsStart;
    if (digits != 2u * layout::kKeyHashSize && digits != 2u * layout::kBlockSize)
        return false;
    // Two spaces, or a space and the asterisk of sha256sum's binary mode.
    if (at + 2 > line.size() || line[at] != ' ' || (line[at + 1] != ' ' && line[at + 1] != '*'))
        return false;
    const std::string name = line.substr(at + 2);
    if (name.empty())
        return false;
    parsed.expected = line.substr(digitsStart, digits);
    for (char &c : parsed.expected)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!escaped) {
        parsed.name = name;
        return true;
    }
    return unescapeName(name, parsed.name);
}

int runCheckMode(const ToolOptions &options)
{
    Output out(options.output);
    std::string why;
    if (!out.open(why)) {
        reportError(why);
        return 1;
    }
    Checker checker(options, out);
    bool allMatched = true;
    for (const QString &checkFile : options.files)
        allMatched = checker.checkFile(checkFile) && allMatched;
    if (!out.finish(allMatched, why)) {
        reportError(why);
        return 1;
    }
    return allMatched ? 0 : 1;
}

} // namespace varnel
