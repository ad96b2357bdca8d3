// SPDX-License-Identifier: Apache-2.0
// The identity texts, as a host that loaded the library sees them.

#include <VarnelLib.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

TEST(Identity, VersionIsTheProjectVersion)
{
    EXPECT_STREQ(VarnelLib::getVersion(), VARNEL_EXPECTED_VERSION);
    EXPECT_TRUE(std::regex_match(VarnelLib::getVersion(), std::regex(R"(\d+\.\d+\.\d+\.\d+)")));
}

TEST(Identity, BuildDateHasTheDocumentedForm)
{
    const std::regex form(R"((Sun|Mon|Tues|Wednes|Thurs|Fri|Satur)day )"
                          R"((January|February|March|April|May|June|July|August|September|October|November|December) )"
                          R"(([1-9]|[12][0-9]|3[01])(st|nd|rd|th) [0-9]{4}, ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] UTC)");
    EXPECT_TRUE(std::regex_match(VarnelLib::getBuildDate(), form)) << VarnelLib::getBuildDate();
}

TEST(Identity, BothFormsHandOutOneStoredText)
{
    const char *version = VarnelLib::getVersion();
    const char *buildDate = VarnelLib::getBuildDate();
    ASSERT_NE(version, nullptr);
    ASSERT_NE(buildDate, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(VarnelLib::getVersion(), version);
        EXPECT_EQ(VarnelLib_getVersion(), version);
        EXPECT_EQ(VarnelLib::getBuildDate(), buildDate);
        EXPECT_EQ(VarnelLib_getBuildDate(), buildDate);
    }
    EXPECT_NE(static_cast<const void *>(version), static_cast<const void *>(buildDate));
}
