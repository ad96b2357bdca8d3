// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_WINDOWS_DEVICE_NAMES_H
#define VARNEL_WINDOWS_DEVICE_NAMES_H

#include <QtCore/QString>

namespace varnel {

// Whether Windows takes `path` for a device rather than for a file. That is
// so for the device namespace (\\.\ followed by anything but a drive-letter
// path, e.g. \\.\COM1 or \\.\pipe\name), and for a path whose last component
// is a reserved device name: CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9
// (also with the superscript digits 1 to 3), CONIN$ or CONOUT$, in any case of
// its ASCII letters, with an extension, trailing spaces or dots, or a colon
// after it (aux.pem, "COM1 .txt", nul.., AUX:) and in any folder.
// The test is on the text alone; nothing is opened or asked of the system,
// because opening a device (a serial port) can block for good.
bool namesWindowsDevice(const QString &path);

} // namespace varnel

#endif
