// SPDX-License-Identifier: Apache-2.0
#include "check/ListedKeys.h"

#include "system/FileNames.h"

namespace varnel {
namespace {

using NameChar = FileName::value_type;

// `name` when it is a file; else, when it holds a backslash, the name with
// slashes when that is a file; else false.
bool existingFile(const FileName &name, bool withIdentity, ListedFile &listed)
{
    listed.found = lookUp(name, withIdentity);
    if (listed.found.exists) {
        listed.file = name;
        return true;
    }
    if (name.find(NameChar('\\')) == FileName::npos)
        return false;
    FileName slashed = name;
    for (NameChar &c : slashed) {
        if (c == NameChar('\\'))
            c = NameChar('/');
    }
    listed.found = lookUp(slashed, withIdentity);
    if (!listed.found.exists)
        return false;
    listed.file = std::move(slashed);
    return true;
}

// The key number K of a name "NAME:K" (K from 2 on, at most 9 digits), and
// where its colon is; 0 when the name has no such end.
std::size_t keyNumberOf(const FileName &name, std::size_t &colon)
{
    colon = name.rfind(NameChar(':'));
    if (colon == FileName::npos || colon == 0 || name.size() - colon - 1 > 9 || colon + 1 == name.size())
        return 0;
    std::size_t k = 0;
    for (std::size_t at = colon + 1; at < name.size(); ++at) {
        if (name[at] < NameChar('0') || name[at] > NameChar('9'))
            return 0;
        k = k * 10 + static_cast<std::size_t>(name[at] - NameChar('0'));
    }
    return k >= 2 ? k : 0;
}

} // namespace

ListedFile listedFile(const FileName &name, bool withIdentity)
{
    ListedFile listed;
    listed.file = name;
    if (name == kStandardInputName || existingFile(name, withIdentity, listed))
        return listed;
    const NamedFile missing = listed.found;
    std::size_t colon = 0;
    const std::size_t k = keyNumberOf(name, colon);
    if (k > 0 && existingFile(name.substr(0, colon), withIdentity, listed)) {
        listed.keyIndex = k - 1;
        return listed;
    }
    listed.file = name;
    listed.found = missing;
    return listed;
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
