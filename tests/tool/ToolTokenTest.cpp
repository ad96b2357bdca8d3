// SPDX-License-Identifier: Apache-2.0
// varnel-keyhash and keys in a SoftHSM2 token (token/SoftHsmToken.h) named by
// pkcs11: URIs: the key hashes against the independent computation in every
// output form, the URI as the name and never its PIN, every refusal with exit
// status 1 and the token's words, check files of URI lines, --expect, and a
// file whose name is a URI's, reached through its folder.

#include "SoftHsmToken.h"
#include "TempFolder.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <fstream>
#include <string>
#include <vector>

using tooltest::message;
using tooltest::tool;

namespace {

class ToolToken : public testtoken::TokenTest {};

const std::string kToken = std::string("pkcs11:token=") + testtoken::kTokenLabel;
const std::string kPublic = kToken + ";object=firmware;type=public";
// A private key alone, which the token shows only after a login.
const std::string kHidden = kToken + ";object=hidden";
const std::string kWithPin = kHidden + "?pin-value=" + testtoken::kUserPin;

std::string rsa2048()
{
    return testdata::expectedHashOf("rsa2048.pem");
}

std::string hidden()
{
    return testdata::expectedHashOfInput("tests/data/reader/rsa-pss-2048-private.pem");
}

// A file of the PIN and a line end, for pin-source.
std::string pinFile()
{
    const std::string path = testtoken::tokenFolder() + "/tool-pin";
    std::ofstream(path, std::ios::binary) << testtoken::kUserPin << "\n";
    return path;
}

std::string line(const std::string &hash, const std::string &name)
{
    return hash + "  " + name + "\n";
}

// The tool's message starts so.
bool startsWith(const std::string &text, const std::string &start)
{
    return text.compare(0, start.size(), start) == 0;
}

void expectNoPin(const testprocess::Result &r)
{
    for (const std::string *stream : {&r.out, &r.err}) {
        EXPECT_EQ(stream->find(testtoken::kUserPin), std::string::npos) << *stream;
        EXPECT_EQ(stream->find("pin-value="), std::string::npos) << *stream;
    }
}

} // namespace

TEST_F(ToolToken, UrisGiveTheIndependentHashesInEveryForm)
{
    const std::string withPinSource = kHidden + "?pin-source=" + pinFile();
    const std::string file = testdata::keyPath("rsa2021.pem");
    const std::string rsa2021 = testdata::expectedHashOf("rsa2021.pem");
    tooltest::expectRuns({
        {{kPublic}, 0, line(rsa2048(), kPublic), ""},
        // The PIN of the URI, which the name leaves out; a pin-source stays.
        {{kWithPin}, 0, line(hidden(), kHidden), ""},
        {{withPinSource}, 0, line(hidden(), withPinSource), ""},
        // Among files, in their order, on any number of threads.
        {{"-j", "4", file, kPublic, kWithPin, file}, 0,
         line(rsa2021, file) + line(rsa2048(), kPublic) + line(hidden(), kHidden) + line(rsa2021, file), ""},
        {{"--format=hex", kPublic}, 0, rsa2048() + "\n", ""},
        {{"--format=json", kWithPin}, 0, "{\"name\":\"" + kHidden + "\",\"key\":1,\"hash\":\"" + hidden() + "\"}\n",
         ""},
    });

    const testprocess::Result raw = tool({"--block", "--raw", kWithPin});
    ASSERT_EQ(raw.exitStatus, 0) << raw.err;
    ASSERT_EQ(raw.out.size(), 276u);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(raw.out.data()), raw.out.size(), digest);
    EXPECT_EQ(testdata::hexOf(digest, 16), hidden());

    const testprocess::Result header = tool({"--format=c", kWithPin});
    EXPECT_EQ(header.exitStatus, 0) << header.err;
    EXPECT_NE(header.out.find("/* Key hash of " + kHidden + ", written by varnel-keyhash"), std::string::npos)
        << header.out;
    for (const testprocess::Result &r : {raw, header})
        expectNoPin(r);
}

TEST_F(ToolToken, RefusalsExitOneWithTheTokensWords)
{
    const struct {
        std::string uri;
        std::string words;
        const char *reason;
    } cases[] = {
        {kToken + ";object=nothing", "no object matches; searched token \"varnel-test\" (softhsm2)", "no_match"},
        {"pkcs11:token=absent", "no token matches; present: ", "no_match"},
        {kHidden, "shows private objects only after a login, and the URI gives no pin-value or pin-source",
         "no_match"},
        {kToken + ";object=twin", "the URI matches 2 different keys: RSA key of 2021 bits in public key pkcs11:",
         "ambiguous"},
        {kToken + ";object=ec", "no RSA key: the URI matches EC public key pkcs11:", "no_rsa_key"},
        // As for the key files of the same keys.
        {kToken + ";object=big", "modulus of 4096 bits is too long for the key hash (keys of 2021 to 2048 bits work)",
         "modulus_too_long"},
        {kToken + ";object=short",
         "modulus of 1024 bits is too short for the key hash (keys of 2021 to 2048 bits work)", "modulus_too_short"},
        {kHidden + "?pin-value=0000", "the login to token \"varnel-test\" (softhsm2) failed: ", "token_failure"},
        {"pkcs11:object=firmware?module-path=/nonexistent/module.so", "module /nonexistent/module.so cannot be loaded: ",
         "token_failure"},
        {"pkcs11:objet=firmware", "an attribute or a type that p11-kit does not know", "bad_uri"},
        {kHidden + "?pin-source=/nonexistent/pin", "the pin-source /nonexistent/pin cannot be read: ", "cannot_open"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri);
        const std::string shown = c.uri.substr(0, c.uri.find("?pin-value"));
        const testprocess::Result r = tool({c.uri});
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(startsWith(r.err, "varnel-keyhash: " + shown + ": ")) << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        const testprocess::Result json = tool({"--format=json", c.uri});
        EXPECT_EQ(json.exitStatus, 1);
        EXPECT_NE(json.out.find("\"reason\":\"" + std::string(c.reason) + "\""), std::string::npos) << json.out;
        for (const testprocess::Result &run : {r, json})
            expectNoPin(run);
    }
    // The words for a modulus are those of a key file of the same key.
    const std::string file = testdata::keyPath("rsa4096.pem");
    EXPECT_EQ(tool({file}).err, message(file + ": modulus of 4096 bits is too long for the key hash (keys of 2021 to "
                                               "2048 bits work)"));
    // The other inputs go on.
    const testprocess::Result some = tool({kToken + ";object=nothing", kPublic});
    EXPECT_EQ(some.exitStatus, 1);
    EXPECT_EQ(some.out, line(rsa2048(), kPublic));
}

TEST_F(ToolToken, CheckLinesAndExpectNameUris)
{
    const std::string withPinSource = kHidden + "?pin-source=" + pinFile();
    const std::string file = testdata::keyPath("rsa2048.pem");
    const std::string other = kToken + ";object=signing-cert";
    const std::string nothing = kToken + ";object=nothing";
    testdata::TempFolder folder;
    const std::string sums = folder.write("keys.sum", line(rsa2048(), kPublic) + line(hidden(), withPinSource)
                                                         + line(hidden(), kWithPin) + line(hidden(), other)
                                                         + line(rsa2048(), nothing) + line(rsa2048(), file));
    const testprocess::Result r = tool({"-c", sums});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, kPublic + ": OK\n" + withPinSource + ": OK\n" + kHidden + ": OK\n" + other + ": FAILED\n" + nothing
                         + ": FAILED open or read\n" + file + ": OK\n");
    EXPECT_TRUE(startsWith(r.err, "varnel-keyhash: " + nothing + ": no object matches; ")) << r.err;
    EXPECT_NE(r.err.find(message("WARNING: 1 listed file could not be read")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(message("WARNING: 1 computed checksum did NOT match")), std::string::npos) << r.err;
    expectNoPin(r);

    // What hash mode writes for URIs checks.
    const std::string written = folder.file("written.sum");
    ASSERT_EQ(tool({"-o", written, kPublic, withPinSource}).exitStatus, 0);
    EXPECT_EQ(tool({"-c", written}).out, kPublic + ": OK\n" + withPinSource + ": OK\n");

    tooltest::expectRuns({
        {{"--expect=" + rsa2048(), kPublic}, 0, "", ""},
        {{"--expect=" + rsa2048(), kWithPin}, 1, "",
         message(kHidden + ": the key hash is " + hidden() + ", not " + rsa2048())},
        {{"--expect=" + rsa2048(), nothing}, 1, "", tool({nothing}).err},
        // A check file is never a URI: a file of that name is ./pkcs11:...
        {{"-c", kPublic}, 1, "",
         message(kPublic + ": is a pkcs11: URI, which names a key, not a check file (a file of that name is ./"
                 + kPublic + ")")},
    });
}

// An argument or a check line that starts with pkcs11: is a URI; a file of
// such a name is reached by a name that does not start so.
TEST_F(ToolToken, AFileNamedLikeAUriIsReachedThroughItsFolder)
{
    testdata::TempFolder folder;
    const std::string name = "pkcs11:object=firmware";
    folder.write(name, testdata::readFile(testdata::keyPath("rsa2021.pem")));
    const std::string rsa2021 = testdata::expectedHashOf("rsa2021.pem");
    folder.write("keys.sum", line(rsa2021, "./" + name) + line(rsa2048(), name));
    const auto inFolder = [&folder](const std::vector<std::string> &args) {
        std::vector<std::string> argv{"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh", folder.path(),
                                      VARNEL_TOOL_FILE};
        argv.insert(argv.end(), args.begin(), args.end());
        return testprocess::run(argv);
    };
    const testprocess::Result hashed = inFolder({"./" + name, name});
    EXPECT_EQ(hashed.exitStatus, 0) << hashed.err;
    EXPECT_EQ(hashed.out, line(rsa2021, "./" + name) + line(rsa2048(), name));
    const testprocess::Result checked = inFolder({"-c", "keys.sum"});
    EXPECT_EQ(checked.exitStatus, 0) << checked.err;
    EXPECT_EQ(checked.out, "./" + name + ": OK\n" + name + ": OK\n");
}
