// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_NATIVE_PATH_H
#define VARNEL_CORE_NATIVE_PATH_H

// File names as the system takes them: bytes on POSIX systems, UTF-16 on
// Windows (where a narrow name would be read in the ANSI code page, which
// cannot name every file).

#include <cstddef>
#include <string>

namespace varnel {
namespace core {

#if defined(_WIN32)
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

// A path given as UTF-16: false (and no path) when it holds a zero character
// or is not valid UTF-16 (an unpaired surrogate), for then no conversion
// names the file that was meant: the C library stops at a zero character, and
// an unpaired surrogate would become another character. On POSIX systems the
// result is UTF-8.
bool nativePathFromUtf16(const char16_t *text, std::size_t size, NativePath &path);

// A path given as zero-terminated UTF-8. On POSIX systems the bytes are the
// name, whatever they are. On Windows they must be valid UTF-8 (shortest
// forms, no surrogates), else false.
bool nativePathFromUtf8(const char *text, NativePath &path);

} // namespace core
} // namespace varnel

#endif
