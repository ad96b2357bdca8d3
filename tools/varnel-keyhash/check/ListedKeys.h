// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_LISTED_KEYS_H
#define VARNEL_KEYHASH_LISTED_KEYS_H

// The keys that check lines name. A listed name is the file of that name,
// or for "NAME:K" (as --all writes them) key K of NAME when no file has the
// whole name. A name written on Windows ("keys\signing.pem") that names no
// file is tried with each backslash turned into a slash, so that a check
// file serves both systems; a name that is a file as written is that file,
// backslashes and all.
//
// Each file is read and hashed once per run, whatever number of its keys
// the lines check: the outcomes of the files read last are kept, within a
// bound on their number and on the keys they hold.

#include "hashing/KeyOutcome.h"
#include "system/FileNames.h"

#include <cstddef>
#include <functional>
#include <list>

namespace varnel {

// The file that a listed name stands for, which of its keys (0 for the
// first), and what the file system says of it: the name itself when no file
// fits, so that opening it says why. Each name tried is looked at once;
// with `withIdentity` the file's identity comes too.
struct ListedFile {
    FileName file;
    std::size_t keyIndex = 0;
    NamedFile found;
};
ListedFile listedFile(const FileName &name, bool withIdentity);

class KeyFileCache {
public:
    static constexpr std::size_t kMaxFiles = 8;
    static constexpr std::size_t kMaxKeys = 1u << 16;

    // Told of each file whose keys were checked and that holds hashable keys
    // after the last one checked: its name and how many keys were checked.
    using UncheckedKeys = std::function<void(const FileName &file, std::size_t checked)>;
    explicit KeyFileCache(UncheckedKeys uncheckedKeys) : uncheckedKeys_(std::move(uncheckedKeys)) {}

    // Every key of `file`: what the cache holds, or else what `read` gives
    // (hashKeyFile of the file), which is then held.
    const InputOutcome &keysOf(const FileName &file, const std::function<SharedOutcome()> &read);

    // The cache holds the keys of `file`.
    bool holds(const FileName &file) const;

    // That key `index` (0 for the first) of `file` was checked.
    void checked(const FileName &file, std::size_t index);

    // Tells of the files checked since the last call (a file dropped from
    // the cache is told of then); the files read stay.
    void tellUncheckedKeys();

private:
    struct Entry {
        FileName file;
        SharedOutcome outcome;
        std::size_t checkedUpTo = 0;  // the highest key checked, counted from 1
    };
    void tell(Entry &entry);

    UncheckedKeys uncheckedKeys_;
    std::list<Entry> entries_;  // the file used last first
    std::size_t keys_ = 0;
};

} // namespace varnel

#endif
