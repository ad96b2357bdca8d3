// SPDX-License-Identifier: Apache-2.0
#include "check/ListedKeys.h"

#include "hashing/KeyHasher.h"
#include "system/FileNames.h"

namespace varnel {
namespace {

// `name` when it is a file; else, when it holds a backslash, the name with
// slashes when that is a file; else nothing.
QString existingFile(const QString &name)
{
    if (fileExists(name))
        return name;
    if (name.contains(QLatin1Char('\\'))) {
        QString slashed = name;
        slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (fileExists(slashed))
            return slashed;
    }
    return QString();
}

} // namespace

QString listedFile(const QString &name, std::size_t &keyIndex)
{
    keyIndex = 0;
    if (name == QLatin1String("-"))
        return name;
    const QString whole = existingFile(name);
    if (!whole.isNull())
        return whole;
    const auto colon = name.lastIndexOf(QLatin1Char(':'));
    const QString number = name.mid(colon + 1);
    if (colon <= 0 || number.isEmpty() || number.size() > 9)
        return name;
    for (const QChar c : number) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return name;
    }
    const uint k = number.toUInt();
    const QString prefix = existingFile(name.left(colon));
    if (k < 2 || prefix.isNull())
        return name;
    keyIndex = k - 1;
    return prefix;
}

const InputOutcome &KeyFileCache::keysOf(const QString &file)
{
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->file == file) {
            entries_.splice(entries_.begin(), entries_, entry);
            return entries_.front().outcome;
        }
    }
    entries_.push_front(Entry{file, hashKeyFile(file, true), 0});
    keys_ += entries_.front().outcome.keys.size();
    // The newest stays, whatever it holds.
    while (entries_.size() > 1 && (entries_.size() > kMaxFiles || keys_ > kMaxKeys)) {
        tell(entries_.back());
        keys_ -= entries_.back().outcome.keys.size();
        entries_.pop_back();
    }
    return entries_.front().outcome;
}

void KeyFileCache::checked(const QString &file, std::size_t index)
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
    const std::vector<KeyHashOutcome> &keys = entry.outcome.keys;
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
