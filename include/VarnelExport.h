// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_EXPORT_H
#define VARNEL_EXPORT_H

// Marks the operations that libVarnel exports. Everything else in the library
// stays internal: on Windows because one explicit dllexport turns the linker's
// automatic export off, elsewhere because the library is compiled with hidden
// visibility.
#if defined(_WIN32)
#  if defined(VARNEL_BUILDING_LIBRARY)
#    define VARNEL_EXPORT __declspec(dllexport)
#  else
#    define VARNEL_EXPORT __declspec(dllimport)
#  endif
#else
#  define VARNEL_EXPORT __attribute__((visibility("default")))
#endif

#endif
