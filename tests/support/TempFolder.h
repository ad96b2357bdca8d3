// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TESTS_TEMP_FOLDER_H
#define VARNEL_TESTS_TEMP_FOLDER_H

#include <string>
#include <vector>

namespace testdata {

// A new empty folder under the system's temporary folder, removed with all
// it holds when it goes out of scope.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string &name) const;
    // Writes `bytes` to file(name) and returns its path.
    std::string write(const std::string &name, const std::string &bytes) const;
    // The names of what the folder holds, sorted.
    std::vector<std::string> names() const;

private:
    std::string path_;
};

} // namespace testdata

#endif
