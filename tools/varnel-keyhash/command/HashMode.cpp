// SPDX-License-Identifier: Apache-2.0
#include "command/HashMode.h"

#include "hashing/KeyFilePool.h"
#include "hashing/KeyHasher.h"
#include "hashing/TokenKeys.h"
#include "output/Output.h"
#include "output/OutputForms.h"
#include "system/Console.h"
#include "system/FileNames.h"
#include "system/NameEscaping.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace varnel {
namespace {

// The key hash, or the block with --block, as hex digits.
std::string valueHex(const KeyHashOutcome &key, bool block)
{
    if (block)
        return hexDigits(key.block.data(), key.block.size());
    return hexDigits(key.hash.data(), key.hash.size());
}

// A key without a key hash: its modulus is too short or too long.
bool hasNoKeyHash(const KeyHashOutcome &key)
{
    return key.status == core::Status::ModulusTooShort || key.status == core::Status::ModulusTooLong;
}

// " (certificate SUBJECT)" for a key that a certificate holds; nothing
// for another.
std::string certificateOf(const KeyHashOutcome &key)
{
    return key.subject.empty() ? std::string() : " (certificate " + key.subject + ")";
}

class HashRun {
public:
    HashRun(const ToolOptions &options, Output &out) : options_(options), out_(out) {}

    // Writes the keys of one FILE, hashed into `input`; false when any
    // failed.
    bool file(const FileName &file, const InputOutcome &input)
    {
        const std::string name = displayedName(file);
        if (!input.failure.empty()) {
            refuse(file, 0, nullptr, input.status, input.failure, false);
            return false;
        }
        bool allHashed = true;
        std::size_t written = 0;
        std::size_t skipped = 0;
        for (std::size_t i = 0; i < input.keys.size(); ++i) {
            const KeyHashOutcome &key = input.keys[i];
            if (!key.failure.empty()) {
                const bool skip = options_.skipUnhashable && hasNoKeyHash(key);
                refuse(file, i + 1, &key, key.status, key.failure, skip);
                if (skip)
                    ++skipped;
                else
                    allHashed = false;
                continue;
            }
            writeKey(file, i + 1, key);
            ++written;
        }
        if (input.moreKeys) {
            const std::string first = certificateOf(input.keys.front());
            reportError(quotedName(name) + ": warning: holds more than one RSA key; the first" + first
                        + (written > 0 ? " is hashed (--all hashes each)"
                                       : " has no key hash and the others are not tried (--all hashes each)"));
        }
        if (!input.libraryWarning.empty())
            reportError(quotedName(name) + ": warning: " + input.libraryWarning);
        if (written == 0 && skipped > 0) {
            // Every key was skipped: nothing of this file is recorded.
            reportError(quotedName(name) + ": no key in it has a key hash");
            return false;
        }
        return allHashed;
    }

private:
    // NAME for key 1, NAME:K for key K.
    static std::string keyName(const FileName &file, std::size_t number)
    {
        const std::string name = displayedName(file);
        return number <= 1 ? name : name + ":" + std::to_string(number);
    }

    // On standard error, and in the form when it names refusals (JSON
    // Lines). `number` is 0 for a failure of the whole input; `key` is the
    // refused key, with its certificate's subject, nullptr for the whole
    // input.
    void refuse(const FileName &file, std::size_t number, const KeyHashOutcome *key, core::Status status,
                const std::string &failure, bool skipped)
    {
        reportError(quotedName(keyName(file, number)) + (key ? certificateOf(*key) : std::string())
                    + (skipped ? ": skipped: " : ": ") + failure);
        if (options_.form->writeRefusal)
            options_.form->writeRefusal(out_, {file, number, key ? key->subject : kNoSubject, status, failure});
    }

    void writeKey(const FileName &file, std::size_t number, const KeyHashOutcome &key)
    {
        const std::string name = keyName(file, number);
        const KeyLine line{file, number, name, key.subject, options_.block ? key.block.data() : key.hash.data(),
                           options_.block ? key.block.size() : key.hash.size()};
        options_.form->writeKey(out_, line, settings_);
    }

    static const std::string kNoSubject;
    const ToolOptions &options_;
    const FormSettings settings_{options_.block, options_.zero, options_.cName};
    Output &out_;
};

const std::string HashRun::kNoSubject;

} // namespace

int runHashMode(const ToolOptions &options)
{
    Output out(options.output);
    std::string why;
    if (!out.open(why)) {
        reportError(why);
        return 1;
    }

    HashRun run(options, out);
    const std::vector<FileName> &files = options.files;
    KeyFilePool pool(static_cast<unsigned>(std::min<std::size_t>(options.jobs, files.size())));
    // The files being hashed, the one to write next first.
    std::deque<PendingOutcome> ahead;
    std::size_t asked = 0;
    bool allHashed = true;
    for (const FileName &file : files) {
        while (asked < files.size() && ahead.size() <= pool.filesAhead())
            ahead.push_back(pool.hash(files[asked++], options.all));
        const SharedOutcome input = ahead.front().get();
        ahead.pop_front();
        allHashed = run.file(file, *input) && allHashed;
    }

    if (!out.finish(allHashed, why)) {
        reportError(why);
        return 1;
    }
    return allHashed ? 0 : 1;
}

int runExpectMode(const ToolOptions &options)
{
    const FileName &file = options.files.front();
    const std::string name = quotedName(displayedName(file));
    ReadBuffers buffers;
    const InputOutcome input = hashNamedInput(file, false, buffers);
    if (!input.failure.empty()) {
        reportError(name + ": " + input.failure);
        return 1;
    }
    const KeyHashOutcome &key = input.keys.front();
    if (!key.failure.empty()) {
        reportError(name + ": " + key.failure);
        return 1;
    }
    if (input.moreKeys)
        reportError(name + ": warning: holds more than one RSA key; the first is compared");
    if (!input.libraryWarning.empty())
        reportError(name + ": warning: " + input.libraryWarning);
    const std::string actual = valueHex(key, options.block);
    if (actual == options.expected)
        return 0;
    if (options.block)
        reportError(name + ": the public key block differs from the expected one");
    else
        reportError(name + ": the key hash is " + actual + ", not " + options.expected);
    return 1;
}

} // namespace varnel
