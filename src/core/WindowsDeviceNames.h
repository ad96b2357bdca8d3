// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_CORE_WINDOWS_DEVICE_NAMES_H
#define VARNEL_CORE_WINDOWS_DEVICE_NAMES_H

#include <string_view>

namespace varnel {
namespace core {

// Whether Windows takes `path` (UTF-16) for a device rather than for a file.
// That is so for
// - the device namespaces \\.\ and \\?\ (either slash), followed by anything
//   but a drive-letter path (\\.\C:\..., \\?\C:\...) or, after \\?\, a UNC
//   path (\\?\UNC\server\share\...): \\.\COM1, \\.\pipe\name, \\?\pipe\name,
//   \\?\GLOBALROOT\Device\..., a whole volume;
// - a path whose last component is a reserved device name: CON, PRN, AUX,
//   NUL, COM0 to COM9, LPT0 to LPT9 (also with the superscript digits 1 to 3),
//   CONIN$ or CONOUT$, in any case of its ASCII letters, with an extension,
//   trailing spaces or dots, or a colon after it (aux.pem, "COM1 .txt", nul..,
//   AUX:) and in any folder. Windows applies this rule to ordinary paths and to
//   \\.\ drive paths, but not to \\?\ paths, which it passes on unchanged: in
//   \\?\C:\keys\aux.pem, aux.pem is the name of a file.
// The test is on the text alone; nothing is opened or asked of the system,
// because opening a device (a serial port) can block for good, and opening a
// pipe connects to its server.
bool namesWindowsDevice(std::u16string_view path);
bool namesWindowsDevice(std::wstring_view path);

} // namespace core
} // namespace varnel

#endif
