// SPDX-License-Identifier: Apache-2.0
#ifndef TESSIK_CONVERTER_H
#define TESSIK_CONVERTER_H

#include <QtCore/QString>

#if defined(_WIN32)
#  if defined(TESSIK_BUILDING_LIBRARY)
#    define TESSIK_EXPORT __declspec(dllexport)
#  else
#    define TESSIK_EXPORT __declspec(dllimport)
#  endif
#else
#  define TESSIK_EXPORT __attribute__((visibility("default")))
#endif

// Turns bytes into hexadecimal text.
class Converter {
public:
    Converter() = delete;

    // The hex text of data[0..length): two digits a byte, A-F when
    // `upperCase`, else a-f; the byte pairs run together when `compact`, else
    // one space between bytes; "0x" in front when `withPrefix`.
    // A null `data` or a `length` of 0 gives a null QString. The bytes stay
    // the caller's and are only read. Throws std::length_error when the text
    // would be too long for a QString.
    TESSIK_EXPORT static QString convertByteArrayToHexString(unsigned char *data, unsigned int length,
                                                             bool upperCase, bool compact,
                                                             bool withPrefix);
};

#endif
