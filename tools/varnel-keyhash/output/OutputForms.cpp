// SPDX-License-Identifier: Apache-2.0
#include "output/OutputForms.h"

#include "hashing/KeyOutcome.h"
#include "output/CHeader.h"
#include "output/JsonLines.h"
#include "system/NameEscaping.h"

#include "VarnelVersion.h"

#include <iterator>

namespace varnel {
namespace {

// "HEX  NAME" and the line end: a newline, with the name escaped as
// sha256sum escapes it, or with `zero` a zero byte and the name as it is.
std::string sumLine(const std::string &hex, const std::string &name, bool zero)
{
    if (zero)
        return hex + "  " + name + '\0';
    if (needsEscaping(name))
        return "\\" + hex + "  " + escapeName(name) + "\n";
    return hex + "  " + name + "\n";
}

std::string hexOf(const KeyLine &key)
{
    return hexDigits(key.bytes, key.size);
}

void writeSum(Output &out, const KeyLine &key, const FormSettings &settings)
{
    out.text(sumLine(hexOf(key), key.name, settings.zero));
}

void writeHex(Output &out, const KeyLine &key, const FormSettings &settings)
{
    out.text(hexOf(key) + (settings.zero ? '\0' : '\n'));
}

void writeC(Output &out, const KeyLine &key, const FormSettings &settings)
{
    out.text(cDefinition(key.bytes, key.size, settings.cName, key.name, VARNEL_VERSION_TEXT));
}

void writeRaw(Output &out, const KeyLine &key, const FormSettings &)
{
    out.bytes(key.bytes, key.size);
}

void writeJson(Output &out, const KeyLine &key, const FormSettings &settings)
{
    out.text(jsonKeyLine(key.file, key.number, key.subject, settings.block, hexOf(key)));
}

void writeJsonRefusal(Output &out, const RefusalLine &refusal)
{
    out.text(jsonRefusalLine(refusal.file, refusal.number, refusal.subject, core::statusInfo(refusal.status).code,
                             refusal.message));
}

const FormSpec kForms[] = {
    {"sum", "HASH  NAME lines, the default", writeSum, nullptr, false, true, false},
    {"hex", "the hex digits alone", writeHex, nullptr, false, true, false},
    {"c", "a C header that defines the bytes as an array", writeC, nullptr, true, false, true},
    {"raw", "the bytes", writeRaw, nullptr, true, false, false},
    {"json", "JSON Lines: an object a key, with its name, number, hash or block, or the reason it has none",
     writeJson, writeJsonRefusal, false, false, false},
};

} // namespace

FormTable outputForms()
{
    return {kForms, std::size(kForms)};
}

const FormSpec *outputFormNamed(const std::string &name)
{
    for (const FormSpec &entry : kForms) {
        if (name == entry.name)
            return &entry;
    }
    return nullptr;
}

} // namespace varnel
