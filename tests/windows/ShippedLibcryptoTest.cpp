// SPDX-License-Identifier: Apache-2.0
// The libcrypto-3.dll that ships beside libVarnel.dll, as a Windows host
// meets it: with many C streams of its own open, and with its configuration
// and module folders fixed at build time.

#include "OpenSslOwners.h"
#include "TestData.h"

#include <KeyHashHelper.h>

#include <gtest/gtest.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Windows form, lower case and with back slashes, for comparing folders.
std::string normalised(std::string path)
{
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) {
        return c == '/' ? '\\' : static_cast<char>(std::tolower(c));
    });
    return path;
}

// Below "C:\Program Files\", which only administrators can write to on every
// Windows version, and with no ".." step that leads out of it again.
// ("C:\Program Files (x86)" does not exist on 32-bit Windows, where any user
// may create it at the root of the drive.)
bool isUnderAdminOnlyFolder(const std::string &path)
{
    const std::string folder = normalised(path) + '\\';
    const std::string root = "c:\\program files\\";
    return folder.compare(0, root.size(), root) == 0 && folder.find("\\..\\") == std::string::npos;
}

} // namespace

// A stream beyond the C run-time library's first 20 must be read as it is,
// not handed back to the host's executable, which has no table for it.
TEST(ShippedLibcrypto, KeyFileHashesWhileTheHostHoldsThirtyStreamsOpen)
{
    const std::string path = testdata::keyPath("rsa2048.pem");
    std::vector<varnel::FilePtr> held;
    for (int i = 0; i < 30; ++i) {
        held.emplace_back(std::fopen(path.c_str(), "r"));
        ASSERT_NE(held.back(), nullptr) << "stream " << i;
    }
    EXPECT_EQ(KeyHashHelper::getKeyHash(QString::fromStdString(path)).toStdString(),
              testdata::expectedHashOf("rsa2048.pem"));
}

TEST(ShippedLibcrypto, ConfigurationAndModuleFoldersAreAdminOnly)
{
    const struct {
        const char *name;
        int item;
    } folders[] = {
        {"OPENSSL_INFO_CONFIG_DIR", OPENSSL_INFO_CONFIG_DIR},
        {"OPENSSL_INFO_ENGINES_DIR", OPENSSL_INFO_ENGINES_DIR},
        {"OPENSSL_INFO_MODULES_DIR", OPENSSL_INFO_MODULES_DIR},
    };
    const std::string buildPrefix = normalised(VARNEL_OPENSSL_PREFIX);
    for (const auto &folder : folders) {
        const char *value = OPENSSL_info(folder.item);
        ASSERT_NE(value, nullptr) << folder.name;
        const std::string path = value;
        SCOPED_TRACE(std::string(folder.name) + " = " + path);
        ASSERT_FALSE(path.empty());
        EXPECT_NE(path.front(), '/');
        EXPECT_EQ(normalised(path).find(buildPrefix), std::string::npos);
        EXPECT_TRUE(isUnderAdminOnlyFolder(path));
    }
}
