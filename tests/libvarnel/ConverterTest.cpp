// SPDX-License-Identifier: Apache-2.0
// libTessik's byte-to-hex conversion and its three flags.

#include <Converter.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(Converter, EveryCombinationOfFlags)
{
    unsigned char bytes[] = {0x00, 0x9A, 0xFF, 0x0B};
    struct Case {
        bool upperCase, compact, withPrefix;
        const char *text;
    };
    const Case cases[] = {
        {true, true, false, "009AFF0B"},      {false, true, false, "009aff0b"},
        {true, false, false, "00 9A FF 0B"},  {false, false, false, "00 9a ff 0b"},
        {true, true, true, "0x009AFF0B"},     {false, true, true, "0x009aff0b"},
        {true, false, true, "0x00 9A FF 0B"}, {false, false, true, "0x00 9a ff 0b"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Converter::convertByteArrayToHexString(bytes, 4, c.upperCase, c.compact, c.withPrefix)
                      .toStdString(),
                  c.text)
            << "upperCase=" << c.upperCase << " compact=" << c.compact << " withPrefix=" << c.withPrefix;
    }
}

// Every byte value in both cases, one byte alone as well, against the C
// library's own formatting.
TEST(Converter, EveryByteValueAgreesWithPrintf)
{
    unsigned char bytes[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    for (const bool upperCase : {true, false}) {
        std::string expected;
        char digits[4];
        for (int i = 0; i < 256; ++i) {
            std::snprintf(digits, sizeof digits, upperCase ? "%02X" : "%02x", i);
            expected += (i == 0 ? "" : " ") + std::string(digits);
        }
        EXPECT_EQ(Converter::convertByteArrayToHexString(bytes, 256, upperCase, false, false).toStdString(),
                  expected);
        EXPECT_EQ(Converter::convertByteArrayToHexString(bytes + 0xA7, 1, upperCase, false, true).toStdString(),
                  upperCase ? "0xA7" : "0xa7");
    }
}

TEST(Converter, KeyHashFormIsThirtyTwoUpperCaseDigits)
{
    unsigned char hash[16];
    for (int i = 0; i < 16; ++i)
        hash[i] = static_cast<unsigned char>(0x10 * i + 0x0F - i);
    EXPECT_EQ(Converter::convertByteArrayToHexString(hash, 16, true, true, false).toStdString(),
              "0F1E2D3C4B5A69788796A5B4C3D2E1F0");
    EXPECT_EQ(hash[0], 0x0F) << "the bytes are the caller's and only read";
}

TEST(Converter, NothingToConvertGivesTheNullText)
{
    unsigned char byte = 0x42;
    EXPECT_TRUE(Converter::convertByteArrayToHexString(nullptr, 16, true, true, false).isNull());
    EXPECT_TRUE(Converter::convertByteArrayToHexString(&byte, 0, true, false, true).isNull());
}
