// SPDX-License-Identifier: Apache-2.0
#include "command/CheckMode.h"

#include "check/CheckFileLines.h"
#include "check/CheckLines.h"
#include "check/ListedKeys.h"
#include "hashing/KeyFilePool.h"
#include "hashing/KeyOutcome.h"
#include "hashing/TokenKeys.h"
#include "output/Output.h"
#include "system/Console.h"
#include "system/FileNames.h"
#include "system/InputFile.h"
#include "system/NameEscaping.h"

#include "KeyHashLayout.h"

#include <deque>
#include <map>
#include <string>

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

// A line of a check file as the check reads it ahead: improperly formatted,
// or a key to check, with the file that its name stands for and, where its
// keys are being read ahead, their outcome to come.
struct CheckStep {
    std::size_t lineNumber = 0;
    bool proper = false;
    CheckLine line;
    FileName file;
    std::size_t keyIndex = 0;
    // --ignore-missing passes over the line: its file does not exist.
    bool passedOver = false;
    // The file is the -o file, which is not read: its report would replace it.
    bool isOutput = false;
    // The outcome of the file's keys, when they are read ahead; `reads`
    // when this line asked for them.
    PendingOutcome pending;
    bool reads = false;
};

class Checker {
public:
    Checker(const ToolOptions &options, Output &out)
        : options_(options), out_(out), parser_(options.zero),
          cache_([this](const FileName &file, std::size_t checked) { warnUnchecked(file, checked); }),
          pool_(options.jobs)
    {
    }

    // Checks one check file; false when anything in it failed.
    bool checkFile(const FileName &checkFile)
    {
        const std::string checkName = quotedName(displayedName(checkFile));
        if (isTokenUri(checkFile)) {
            reportError(checkName + ": is a pkcs11: URI, which names a key, not a check file (a file of that name "
                                    "is ./" + nameBytes(checkFile) + ")");
            return false;
        }
        InputFile file;
        const ReadFailure failure = file.open(checkFile, CheckFileLines::kMaxSize);
        if (failure) {
            // A check file that cannot be opened is told in sha256sum's
            // words: the system's reason alone.
            reportError(checkName + ": " + systemReason(failure, CheckFileLines::kMaxSize, "check file"));
            return false;
        }
        CheckFileLines lines(file, options_.zero);
        const CheckFileLines::Start start = lines.start();
        switch (start) {
        case CheckFileLines::Start::Text:
            break;
        case CheckFileLines::Start::Utf16LittleEndian:
        case CheckFileLines::Start::Utf16BigEndian:
            reportError(checkName + ": is UTF-16 text ("
                        + (start == CheckFileLines::Start::Utf16LittleEndian ? "little" : "big")
                        + "-endian, as PowerShell 5.1 writes files), which is not read: write it as UTF-8");
            return false;
        case CheckFileLines::Start::Failed:
            reportError(checkName + ": " + lines.failure());
            return false;
        }
        parser_.setZero(lines.zero());
        const bool fromStandardInput = checkFile == kStandardInputName;

        // The lines are read ahead of the one checked, so that the threads
        // read and hash the files that they name meanwhile; each is checked,
        // and told of, in turn.
        Counts counts;
        std::string line;
        std::size_t lineNumber = 0;
        bool readAll = true;
        for (bool more = true; more;) {
            switch (lines.next(line)) {
            case CheckFileLines::Next::End:
                more = false;
                continue;
            case CheckFileLines::Next::Failed:
                checkAll(checkName, counts);
                reportError(checkName + ": " + lines.failure());
                readAll = false;
                more = false;
                continue;
            case CheckFileLines::Next::TooLong:
                ++lineNumber;
                readAhead(malformed(lineNumber), checkName, counts);
                continue;
            case CheckFileLines::Next::Line:
                ++lineNumber;
                break;
            }
            // One check file serves Windows and Linux: CR LF ends a line too.
            if (!lines.zero() && !line.empty() && line.back() == '\r')
                line.pop_back();
            if (isCommentOrEmpty(line, lines.zero()))
                continue;
            CheckLine parsed;
            // A listed "-" is standard input, which the list itself is then.
            if (!parser_.parse(line, parsed) || (fromStandardInput && parsed.name == "-")) {
                readAhead(malformed(lineNumber), checkName, counts);
                continue;
            }
            ++counts.properLines;
            readAhead(listed(std::move(parsed)), checkName, counts);
        }
        checkAll(checkName, counts);
        cache_.tellUncheckedKeys();

        if (counts.properLines == 0) {
            if (readAll)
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
        return readAll && counts.unreadable == 0 && counts.mismatched == 0
               && !(options_.strict && counts.malformed > 0);
    }

private:
    static CheckStep malformed(std::size_t lineNumber)
    {
        CheckStep step;
        step.lineNumber = lineNumber;
        return step;
    }

    // A proper line, with the file that its name stands for; the file's keys
    // are asked for unless the cache or a line before holds them.
    CheckStep listed(CheckLine line)
    {
        CheckStep step;
        step.proper = true;
        step.line = std::move(line);
        // A URI names a key in a token, never a file: it is neither looked
        // for nor passed over, and holds one key.
        if (isTokenUri(step.line.name)) {
            step.file = nameFromBytes(step.line.name);
            return ask(std::move(step));
        }
        // One look at the file system tells whether the file exists and, with
        // -o, whether it is the output file.
        ListedFile listed = listedFile(nameFromBytes(step.line.name), out_.replacesFile());
        step.file = std::move(listed.file);
        step.keyIndex = listed.keyIndex;
        // A zero-ended name with a line feed that names no file may be lines
        // of a file that mixes line ends: it is told of, not passed over.
        const bool mayHideLines = parser_.zero() && step.line.name.find('\n') != std::string::npos;
        const bool standardInput = step.file == kStandardInputName;
        if (options_.ignoreMissing && !mayHideLines && !standardInput && !listed.found.exists) {
            step.passedOver = true;
            return step;
        }
        step.isOutput = !standardInput && out_.replaces(listed.found.identity);
        if (step.isOutput)
            return step;
        return ask(std::move(step));
    }

    // The step, with the outcome of its file's keys asked for unless the
    // cache or a line before holds it.
    CheckStep ask(CheckStep step)
    {
        if (cache_.holds(step.file))
            return step;
        const auto asked = reading_.find(step.file);
        if (asked != reading_.end()) {
            step.pending = asked->second;
            return step;
        }
        step.pending = pool_.hash(step.file, true);
        step.reads = true;
        reading_.emplace(step.file, step.pending);
        ++filesAhead_;
        return step;
    }

    // Queues `step`, and checks the lines before it while more are queued
    // than the threads need to be kept busy.
    void readAhead(CheckStep step, const std::string &checkName, Counts &counts)
    {
        steps_.push_back(std::move(step));
        while (!steps_.empty() && (steps_.size() > 8 * pool_.filesAhead() || filesAhead_ > pool_.filesAhead()))
            checkNext(checkName, counts);
    }

    void checkAll(const std::string &checkName, Counts &counts)
    {
        while (!steps_.empty())
            checkNext(checkName, counts);
    }

    void checkNext(const std::string &checkName, Counts &counts)
    {
        CheckStep step = std::move(steps_.front());
        steps_.pop_front();
        if (step.reads) {
            reading_.erase(step.file);
            --filesAhead_;
        }
        if (!step.proper) {
            ++counts.malformed;
            if (options_.warn)
                reportError(checkName + ": " + std::to_string(step.lineNumber) + ": improperly formatted key hash line");
            return;
        }
        if (!step.passedOver)
            checkKey(step, counts);
    }

    void warning(const FileName &file, const std::string &text)
    {
        if (!options_.status)
            reportError(quotedName(displayedName(file)) + ": warning: " + text);
    }

    void warnUnchecked(const FileName &file, std::size_t checked)
    {
        warning(file, checked == 1 ? std::string("holds more than one RSA key; only the first is checked")
                                   : "holds more RSA keys than the first " + std::to_string(checked)
                                         + ", which are checked");
    }

    void checkKey(const CheckStep &step, Counts &counts)
    {
        const CheckLine &line = step.line;
        const FileName &file = step.file;
        const std::size_t keyIndex = step.keyIndex;
        InputOutcome outputFile;
        if (step.isOutput) {
            out_.readsTarget();
            outputFile.failure = "is the output file, which is not read";
        }
        const InputOutcome &input = step.isOutput ? outputFile : cache_.keysOf(file, [&] {
            // A file that left the cache after its line was read ahead is
            // read again, as it is without threads.
            return step.pending.valid() ? step.pending.get() : pool_.hash(file, true).get();
        });
        std::string failure = input.failure;
        const KeyHashOutcome *key = nullptr;
        if (failure.empty()) {
            if (keyIndex < input.keys.size()) {
                key = &input.keys[keyIndex];
                failure = key->failure;
                cache_.checked(file, keyIndex);
            } else {
                failure = "holds no RSA key number " + std::to_string(keyIndex + 1);
            }
        }
        const std::string name = displayedName(line.name);
        if (!failure.empty()) {
            ++counts.unreadable;
            if (!options_.status) {
                reportError(quotedName(name) + ": " + failure);
                out_.text(shownName(name) + ": FAILED open or read\n");
            }
            return;
        }
        if (keyIndex == 0 && !input.libraryWarning.empty())
            warning(file, input.libraryWarning);

        const bool isBlock = line.expected.size() == 2u * layout::kBlockSize;
        const std::string actual = isBlock ? hexDigits(key->block.data(), key->block.size())
                                           : hexDigits(key->hash.data(), key->hash.size());
        if (actual == line.expected) {
            ++counts.verified;
            if (!options_.quiet && !options_.status)
                out_.text(shownName(name) + ": OK\n");
        } else {
            ++counts.mismatched;
            if (!options_.status)
                out_.text(shownName(name) + ": FAILED\n");
        }
    }

    const ToolOptions &options_;
    Output &out_;
    // One parser for the run: the form of the first line holds for all.
    CheckLineParser parser_;
    KeyFileCache cache_;
    KeyFilePool pool_;
    // The lines read ahead, the next to check first; the files whose keys
    // they asked for, and how many of those are not yet checked.
    std::deque<CheckStep> steps_;
    std::map<FileName, PendingOutcome> reading_;
    std::size_t filesAhead_ = 0;
};

} // namespace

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
    for (const FileName &checkFile : options.files)
        allMatched = checker.checkFile(checkFile) && allMatched;
    // The report is the result of the check, whatever it found.
    if (!out.finish(/*keep=*/true, why)) {
        reportError(why);
        return 1;
    }
    return allMatched ? 0 : 1;
}

} // namespace varnel
