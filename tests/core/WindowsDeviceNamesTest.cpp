// SPDX-License-Identifier: Apache-2.0
// Which paths Windows takes for devices rather than files. The test is on the
// text alone, so it runs on every system.

#include "WindowsDeviceNames.h"

#include <gtest/gtest.h>

TEST(WindowsDeviceNames, DevicesAndFiles)
{
    const struct {
        const char16_t *path;
        bool device;
    } cases[] = {
        // Reserved names, in any case, with an extension, trailing spaces or
        // dots, or a colon, in any folder or on a drive.
        {u"CON", true},           {u"prn", true},           {u"Aux", true},
        {u"NUL", true},           {u"COM1", true},          {u"com9", true},
        {u"COM0", true},          {u"LPT1", true},          {u"lpt9", true},
        {u"COM\u00B9", true},     {u"LPT\u00B2", true},     {u"com\u00B3", true},
        {u"CONIN$", true},        {u"conout$", true},       {u"aux.pem", true},
        {u"nul.tar.gz", true},    {u"COM1 .pem", true},     {u"NUL  ", true},
        {u"nul..", true},         {u"cOm1.. ..", true},     {u"AUX:", true},
        {u"com1:stream", true},   {u"C:aux", true},         {u"C:\\keys\\aux.pem", true},
        {u"keys/con.pem", true},  {u"..\\prn", true},      
        // The device namespace, except for paths on a drive.
        {u"\\\\.\\COM1", true},   {u"\\\\.\\COM10", true},  {u"\\\\.\\pipe\\keys", true},
        {u"//./pipe/keys", true}, {u"\\\\./mailslot\\k", true}, {u"\\\\.\\C:", true},
        {u"\\\\.\\PhysicalDrive0", true},
        {u"\\\\.\\C:\\keys\\key.pem", false},
        {u"\\\\.\\C:\\keys\\aux.pem", true},
        // Verbatim paths: everything but a drive or a share is a device; on a
        // drive or a share a reserved name is an ordinary file name.
        {u"\\\\?\\pipe\\keys", true}, {u"//?/pipe/keys", true},
        {u"\\\\?\\GLOBALROOT\\Device\\Serial0", true}, {u"\\\\?\\COM1", true},
        {u"\\\\?\\C:", true},
        {u"\\\\?\\C:\\keys\\aux.pem", false}, {u"\\\\?\\UNC\\server\\share\\nul.pem", false},
        {u"\\\\?\\unc\\server\\share\\key.pem", false},
        // Files.
        {u"key.pem", false},      {u"C:\\keys\\key.pem", false}, {u"console.pem", false},
        {u"auxiliary.pem", false}, {u"COM10", false},       {u"COM", false},
        {u"LPT.pem", false},      {u"xnul", false},         {u" aux", false},
        {u"COMA", false},         {u"aux\\key.pem", false}, {u"C:\\con\\", false},
        {u"\\\\server\\share\\key.pem", false}, {u"\\\\?\\C:\\keys\\key.pem", false},
        {u"CONIN", false},        {u"COM\u0661", false},    {u"\u0130UX", false},
    };
    for (const auto &c : cases) {
        const std::u16string_view path(c.path);
        EXPECT_EQ(varnel::core::namesWindowsDevice(path), c.device)
            << std::string(path.begin(), path.end());
    }
}
