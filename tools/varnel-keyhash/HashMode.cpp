// SPDX-License-Identifier: Apache-2.0
#include "HashMode.h"

#include "Console.h"
#include "FileNames.h"
#include "KeyHasher.h"
#include "NameEscaping.h"
#include "Output.h"
#include "OutputForms.h"

#include <VarnelLib.h>

namespace varnel {
namespace {

// The key hash, or the block with --block, as hex digits.
std::string valueHex(const KeyHashOutcome &key, bool block)
{
    if (block)
        return hexDigits(key.block.data(), key.block.size());
    return key.text.toStdString();
}

void writeKey(Output &out, const ToolOptions &options, const KeyHashOutcome &key,
              const std::string &name)
{
    const unsigned char *bytes = options.block ? key.block.data() : key.hash.data();
    const std::size_t size = options.block ? key.block.size() : key.hash.size();
    switch (options.form) {
    case OutputForm::Sum:
        out.text(sumLine(valueHex(key, options.block), name, options.zero));
        break;
    case OutputForm::Hex:
        out.text(valueHex(key, options.block) + (options.zero ? '\0' : '\n'));
        break;
    case OutputForm::C:
        out.text(cDefinition(bytes, size, options.cName, name, VarnelLib::getVersion()));
        break;
    case OutputForm::Raw:
        out.bytes(bytes, size);
        break;
    }
}

} // namespace

int runHashMode(const ToolOptions &options)
{
    Output out(options.output);
    std::string why;
    if (!out.open(why)) {
        reportError(why);
        return 1;
    }

    bool allHashed = true;
    for (const QString &file : options.files) {
        const std::string name = nameBytes(file);
        const InputOutcome input = hashKeyFile(file, options.all);
        if (!input.failure.empty()) {
            reportError(quotedName(name) + ": " + input.failure);
            allHashed = false;
            continue;
        }
        for (std::size_t i = 0; i < input.keys.size(); ++i) {
            const std::string keyName = i == 0 ? name : name + ":" + std::to_string(i + 1);
            const KeyHashOutcome &key = input.keys[i];
            if (!key.failure.empty()) {
                reportError(quotedName(keyName) + ": " + key.failure);
                allHashed = false;
                continue;
            }
            writeKey(out, options, key, keyName);
        }
        if (input.moreKeys)
            reportError(quotedName(name) + ": warning: holds more than one RSA key; the first is"
                                           " hashed (--all hashes each)");
        if (!input.libraryWarning.empty())
            reportError(quotedName(name) + ": warning: " + input.libraryWarning);
    }

    if (!out.finish(allHashed, why)) {
        reportError(why);
        return 1;
    }
    return allHashed ? 0 : 1;
}

int runExpectMode(const ToolOptions &options)
{
    const QString file = options.files.constFirst();
    const std::string name = quotedName(nameBytes(file));
    const InputOutcome input = hashKeyFile(file, false);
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
