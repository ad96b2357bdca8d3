// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_REPLACING_FILE_H
#define VARNEL_KEYHASH_REPLACING_FILE_H

// A file written under a temporary name in the folder of its target and
// renamed onto the target only when committed, so that the target is either
// the old file or the whole new one. On Windows this is QSaveFile; elsewhere
// the file is made by its name's bytes (see FileNames.h), which Qt's file
// classes would encode with the locale.

#include <QtCore/QString>

#include <cstddef>
#include <memory>
#include <string>

namespace varnel {

class ReplacingFile {
public:
    explicit ReplacingFile(const QString &target);
    ~ReplacingFile(); // removes the temporary file unless committed
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Each returns false with the reason in `why`.
    bool open(std::string &why);
    bool write(const unsigned char *data, std::size_t size, std::string &why);
    bool commit(std::string &why);
    // Drops what was written; the target stays as it was.
    void cancel();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace varnel

#endif
