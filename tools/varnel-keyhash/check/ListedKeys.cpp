// SPDX-License-Identifier: Apache-2.0
#include "check/ListedKeys.h"

#include "system/FileNames.h"

namespace varnel {
namespace {

using NameChar = FileName::value_type;

// `name` when it is a file; else, when it holds a backslash, the name with
// slashes when that is a file; else false.
bool existingFile(const FileName &name, FileName &file)
{
    if (fileExists(name)) {
        file = name;
        return true;
    }
    if (name.find(NameChar('\\')) == FileName::npos)
        return false;
    FileName slashed = name;
    for (NameChar &c : slashed) {
        if (c == NameChar('\\'))
            c = NameChar('/');
    }
    if (!fileExists(slashed))
        return false;
    file = std::move(slashed);
    return true;
}

} // namespace

FileName listedFile(const FileName &name, std::size_t &keyIndex)
{
    keyIndex = 0;
    FileName file;
    if (name == kStandardInputName || existingFile(name, file))
        return name == kStandardInputName ? name : file;
    const std::size_t colon = name.rfind(NameChar(':'));
    if (colon == FileName::npos || colon == 0)
        return name;
    const FileName number = name.substr(colon + 1);
    if (number.empty() || number.size() > 9)
        return name;
    unsigned long k = 0;
    for (const NameChar c : number) {
        if (c < NameChar('0') || c > NameChar('9'))
            return name;
        k = k * 10 + static_cast<unsigned long>(c - NameChar('0'));
    }
    if (k < 2 || !existingFile(name.substr(0, colon), file))
        return name;
    keyIndex = k - 1;
    return file;
}

const InputOutcome &KeyFileCache::keysOf(const FileName &file, const std::function<SharedOutcome()> &read)
{
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->file == file) {
            entries_.splice(entries_.begin(), entries_, entry);
            return *entries_.front().outcome;
        }
    }
    entries_.push_front(Entry{file, read(), 0});
    keys_ += entries_.front().outcome->keys.size();
    // The newest stays, whatever it holds.
    while (entries_.size() > 1 && (entries_.size() > kMaxFiles || keys_ > kMaxKeys)) {
        tell(entries_.back());
        keys_ -= entries_.back().outcome->keys.size();
        entries_.pop_back();
    }
    return *entries_.front().outcome;
}

bool KeyFileCache::holds(const FileName &file) const
{
    for (const Entry &entry : entries_) {
        if (entry.file == file)
            return true;
    }
    return false;
}

void KeyFileCache::checked(const FileName &file, std::size_t index)
{
    for (Entry &entry : entries_) {
        if (entry.file == file && index + 1 > entry.checkedUpTo)
            entry.checkedUpTo = index + 1;
    }
}

void KeyFileCache::tell(Entry &entry)
{
    const std::size_t checked = entry.checkedUpTo;
    entry.checkedUpTo = 0;
    if (checked == 0)
        return;
    const std::vector<KeyHashOutcome> &keys = entry.outcome->keys;
    for (std::size_t i = checked; i < keys.size(); ++i) {
        if (keys[i].failure.empty()) {
            uncheckedKeys_(entry.file, checked);
            return;
        }
    }
}

void KeyFileCache::tellUncheckedKeys()
{
    // In the order the files were last checked.
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
        tell(*entry);
}

} // namespace varnel
