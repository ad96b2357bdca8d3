// SPDX-License-Identifier: Apache-2.0
// What the shared library offers its hosts: exactly nine operations, and no
// code of its own that runs when it is loaded.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string output(const std::string &command)
{
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return {};
    std::string text;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0)
        text.append(chunk, got);
    return text;
}

// The names that the dynamic symbol table of `file` defines, each with its
// version as nm shows it (name@@NODE).
std::set<std::string> definedNames(const std::string &file, std::string *listing)
{
    *listing = output(std::string(VARNEL_NM) + " -D --defined-only " + file);
    std::set<std::string> names;
    std::istringstream lines(*listing);
    std::string address, type, name;
    while (lines >> address >> type >> name)
        names.insert(name);
    return names;
}

// Every operation in the version node that names the library's Qt major
// version; GNU ld also defines the node itself as an absolute symbol.
std::set<std::string> versioned(const std::string &node, std::set<std::string> names)
{
    std::set<std::string> result = {node};
    for (const std::string &name : names)
        result.insert(name + "@@" + node);
    return result;
}

} // namespace

TEST(Exports, DynamicSymbolTableDefinesExactlyTheNineOperations)
{
    std::string listing;
    const std::set<std::string> expected = versioned(VARNEL_SYMBOL_VERSION, {
        "_ZN9VarnelLib10getVersionEv",
        "_ZN9VarnelLib12getBuildDateEv",
        "_Z20VarnelLib_getVersionv",
        "_Z22VarnelLib_getBuildDatev",
        "_ZN13KeyHashHelper34GeneratePublicKeyHashFromPublicKeyEP6rsa_stRPh",
        "_ZN13KeyHashHelper12calculate_npEP9bignum_stPKS0_",
        "_ZN13KeyHashHelper12simpleSHA256EPvmPh",
        "_ZN13KeyHashHelper10getKeyHashE7QString",
        "_ZN13KeyHashHelper23getKeyHashFromBinaryKeyEPKvj",
    });
    EXPECT_EQ(definedNames(VARNEL_LIBRARY_FILE, &listing), expected) << listing;
}

TEST(Exports, TessikDefinesOnlyItsConverter)
{
    std::string listing;
    const std::set<std::string> expected =
        versioned(TESSIK_SYMBOL_VERSION, {"_ZN9Converter27convertByteArrayToHexStringEPhjbbb"});
    EXPECT_EQ(definedNames(TESSIK_LIBRARY_FILE, &listing), expected) << listing;
}

TEST(Exports, NoStaticInitialisersOfItsOwn)
{
    // GCC names the function that runs a file's static initialisers
    // _GLOBAL__sub_I_<file>; the tool chain's own start-up code has none.
    const std::string symbols = output(std::string(VARNEL_NM) + " " + VARNEL_LIBRARY_FILE);
    ASSERT_NE(symbols, "");
    EXPECT_EQ(symbols.find("_GLOBAL__sub_I"), std::string::npos);
    EXPECT_EQ(symbols.find("_GLOBAL__sub_D"), std::string::npos);
}
