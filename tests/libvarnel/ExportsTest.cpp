// SPDX-License-Identifier: Apache-2.0
// What the shared library offers its hosts: exactly nine operations, and no
// code of its own that runs when it is loaded.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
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

// The names that a version script (libVarnel.map.in) makes global: the list
// of exports has one home, and the library is held to it.
std::set<std::string> globalNamesOf(const std::string &script)
{
    std::ifstream file(script);
    std::set<std::string> names;
    bool global = false;
    for (std::string line; std::getline(file, line);) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        const std::string word = line.substr(start, line.find_first_of(" \t;", start) - start);
        if (word == "global:" || word == "local:")
            global = word == "global:";
        else if (global && line.find(';') != std::string::npos && word.rfind("_Z", 0) == 0)
            names.insert(word);
    }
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
    const std::set<std::string> exports = globalNamesOf(VARNEL_EXPORT_SCRIPT);
    ASSERT_EQ(exports.size(), 9u);
    const std::set<std::string> expected = versioned(VARNEL_SYMBOL_VERSION, exports);
    EXPECT_EQ(definedNames(VARNEL_LIBRARY_FILE, &listing), expected) << listing;
}

TEST(Exports, TessikDefinesOnlyItsConverter)
{
    std::string listing;
    const std::set<std::string> exports = globalNamesOf(TESSIK_EXPORT_SCRIPT);
    ASSERT_EQ(exports, std::set<std::string>{"_ZN9Converter27convertByteArrayToHexStringEPhjbbb"});
    const std::set<std::string> expected = versioned(TESSIK_SYMBOL_VERSION, exports);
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
