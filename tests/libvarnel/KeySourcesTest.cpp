// SPDX-License-Identifier: Apache-2.0
// The key hash text of PEM keys read from files and from memory.

#include "CapturedOutput.h"
#include "TestData.h"
#ifndef _WIN32
#include "MappedText.h"
#endif

#include <KeyHashHelper.h>

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstring>
#include <string>

#ifndef _WIN32
#include "Process.h"

#include <unistd.h>
#endif

namespace {

QString hashOfFile(const std::string &name)
{
    return KeyHashHelper::getKeyHash(QString::fromStdString(testdata::keyPath(name)));
}

QString hashOfBuffer(const std::string &bytes)
{
    return KeyHashHelper::getKeyHashFromBinaryKey(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

using testoutput::printedBy;

} // namespace

TEST(KeySources, FileAndBufferGiveTheExpectedText)
{
    for (const testdata::ExpectedKey &key : testdata::expectedKeys()) {
        SCOPED_TRACE(key.file);
        const QString expected = key.hashable() ? QString::fromStdString(key.expected) : testdata::zeroText();
        QString fromFile;
        QString fromBuffer;
        const std::string printed = printedBy([&] {
            fromFile = hashOfFile(key.file);
            fromBuffer = hashOfBuffer(testdata::readFile(testdata::keyPath(key.file)));
        });
        EXPECT_EQ(fromFile, expected);
        EXPECT_EQ(fromBuffer, expected);
        // Once for each of the two calls.
        const std::string &message = testdata::kNpMessage;
        EXPECT_EQ(printed, key.expected == "refused:np-too-large" ? message + message : "");
    }
}

// Text without a readable RSA "PUBLIC KEY" block gives the text of 16 zero
// bytes, which is not the null text of a key that was never read.
TEST(KeySources, UnreadableKeysGiveTheZeroText)
{
    const char *const files[] = {
        "rsa2048-pkcs1.pem", "rsa2048-private.pem", "rsa2048-private-traditional.pem",
        "rsa2048-cert.pem",  "rsa2048-encrypted.pem", "ec-p256.pem",
        "rsa2048.der",       "broken.pem",          "empty.pem",
        "no-key.txt",
    };
    for (const char *file : files) {
        SCOPED_TRACE(file);
        const QString fromFile = hashOfFile(file);
        EXPECT_FALSE(fromFile.isNull());
        EXPECT_EQ(fromFile, testdata::zeroText());
        EXPECT_EQ(hashOfBuffer(testdata::readFile(testdata::keyPath(file))), testdata::zeroText());
    }
}

TEST(KeySources, CallsThatReadNoKeyGiveTheNullText)
{
    const std::string missing = testdata::keyPath("no-such-file.pem");
    const QString results[] = {
        KeyHashHelper::getKeyHash(QString()),
        KeyHashHelper::getKeyHash(QString("")),
        KeyHashHelper::getKeyHash(QString::fromStdString(missing)),
        KeyHashHelper::getKeyHashFromBinaryKey(nullptr, 0),
        KeyHashHelper::getKeyHashFromBinaryKey(nullptr, 451),
        KeyHashHelper::getKeyHashFromBinaryKey(nullptr, 0xFFFFFFFFu),
    };
    for (const QString &result : results)
        EXPECT_TRUE(result.isNull()) << result.toStdString();
}

TEST(KeySources, PathWithAZeroCharacterOpensNoFile)
{
    // The C library would see only the part before the zero: an existing file.
    QString path = QString::fromStdString(testdata::keyPath("rsa2048.pem"));
    path.append(QChar(u'\0')).append(QStringLiteral(".txt"));
    EXPECT_TRUE(KeyHashHelper::getKeyHash(path).isNull());
}

TEST(KeySources, LengthZeroReadsNothing)
{
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    EXPECT_EQ(KeyHashHelper::getKeyHashFromBinaryKey(pem.data(), 0), testdata::zeroText());
}

TEST(KeySources, AllOnesLengthReadsUpToTheFirstZeroByte)
{
    // The text ends at its zero byte; what follows it is never read.
    std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    pem.push_back('\0');
    pem += "-----BEGIN PUBLIC KEY-----\ngarbage";
    EXPECT_EQ(KeyHashHelper::getKeyHashFromBinaryKey(pem.data(), 0xFFFFFFFFu).toStdString(),
              testdata::expectedHashOf("rsa2048.pem"));

    const std::string empty(1, '\0');
    EXPECT_EQ(KeyHashHelper::getKeyHashFromBinaryKey(empty.data(), 0xFFFFFFFFu), testdata::zeroText());
}

// Only 0xFFFFFFFF means text that ends at its first zero byte. A memory
// stream holds at most 2^31 - 1 bytes, so every longer length gives the zero
// text, and the buffer is not read at all.
TEST(KeySources, LengthsAboveTheLongestStreamReadNothing)
{
    std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    pem.push_back('\0');
    for (const unsigned int length : {0x80000000u, 0xC0000000u, 0xFFFFFFFEu}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(KeyHashHelper::getKeyHashFromBinaryKey(pem.data(), length).toStdString(),
                  testdata::zeroText().toStdString());
    }
}

// A buffer of 2^31 bytes without a zero byte, right before a page that cannot
// be read: a reader that takes the length for "up to the first zero byte"
// runs into that page.
TEST(KeySources, LengthAboveTheLongestStreamIsNotReadPastTheBuffer)
{
#ifdef _WIN32
    GTEST_SKIP() << "the buffer is mapped with POSIX calls";
#else
    constexpr std::size_t kLength = 0x80000000u;
    const testdata::MappedText text(kLength, "", "", false);
    if (!text.data())
        GTEST_SKIP() << text.problem();
    EXPECT_EQ(KeyHashHelper::getKeyHashFromBinaryKey(text.data(), static_cast<unsigned int>(kLength)),
              testdata::zeroText());
#endif
}

// The longest length that a memory stream holds, 0x7FFFFFFF, is read: a key
// at the start of 2^31 - 1 bytes gives its hash.
TEST(KeySources, LongestStreamLengthIsRead)
{
#ifdef _WIN32
    GTEST_SKIP() << "the buffer is mapped with POSIX calls";
#else
    const testdata::MappedText text(0x7FFFFFFFu, testdata::readFile(testdata::keyPath("rsa2048.pem")) + "\n", "",
                                    false);
    if (!text.data())
        GTEST_SKIP() << text.problem();
    EXPECT_EQ(KeyHashHelper::getKeyHashFromBinaryKey(text.data(), 0x7FFFFFFFu).toStdString(),
              testdata::expectedHashOf("rsa2048.pem"));
#endif
}

#ifndef _WIN32

// A PUBLIC KEY block with encryption headers makes OpenSSL's PEM reader ask
// for a pass phrase. The key sources supply none: the block is unreadable,
// nothing is prompted, and the host's standard input stays unread.
TEST(KeySources, EncryptionHeadersAskForNoPassPhrase)
{
    // The second block is really encrypted, under the empty pass phrase.
    for (const char *file : {"rsa2048-encrypted-headers.pem", "rsa2048-encrypted-empty-pass-phrase.pem"}) {
        SCOPED_TRACE(file);
        const std::string path = testdata::keyPath(file);
        const std::string pem = testdata::readFile(path);
        const std::string hostInput = "the host's own input\nwhich stays unread\n";
        // Runs in the child: the two key sources, then what is left of stdin.
        const auto hashBoth = [&] {
            const QString fromFile = KeyHashHelper::getKeyHash(QString::fromStdString(path));
            const QString fromBuffer = KeyHashHelper::getKeyHashFromBinaryKey(pem.data(), static_cast<unsigned int>(pem.size()));
            std::string left;
            char chunk[256];
            for (ssize_t got; (got = read(0, chunk, sizeof chunk)) > 0;)
                left.append(chunk, static_cast<std::size_t>(got));
            std::fprintf(stderr, "%s %s [%s]", qPrintable(fromFile), qPrintable(fromBuffer), left.c_str());
            return 0;
        };

        // Without a terminal OpenSSL's prompt would read standard input.
        const testprocess::Result plain = testprocess::runForked(hashBoth, hostInput, /*newSession=*/true);
        const std::string zero = testdata::zeroText().toStdString();
        EXPECT_EQ(plain.exitStatus, 0);
        EXPECT_EQ(plain.err, zero + " " + zero + " [" + hostInput + "]");
        EXPECT_EQ(plain.out, "");

        // With one it would prompt there and wait for an answer.
        const testprocess::TerminalResult onTerminal = testprocess::runOnTerminal([&] {
            const QString fromFile = KeyHashHelper::getKeyHash(QString::fromStdString(path));
            const QString fromBuffer = KeyHashHelper::getKeyHashFromBinaryKey(pem.data(), static_cast<unsigned int>(pem.size()));
            return fromFile == testdata::zeroText() && fromBuffer == testdata::zeroText() ? 0 : 1;
        }, /*timeoutSeconds=*/20);
        EXPECT_FALSE(onTerminal.timedOut) << "waited for a pass phrase";
        EXPECT_EQ(onTerminal.exitStatus, 0);
        EXPECT_EQ(onTerminal.written, "");
    }
}
#endif

// A key file is read as OpenSSL's PEM reader reads a C library stream
// (fopen with mode "r", then PEM_read_RSA_PUBKEY): each line ends at its first
// zero byte. That reader, run on the same file, says which texts give the key.
TEST(KeySources, KeyFileIsReadAsTheStreamReaderReadsIt)
{
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    const std::string begin = "-----BEGIN PUBLIC KEY-----";
    const std::string end = "-----END PUBLIC KEY-----";
    ASSERT_EQ(pem.rfind(begin + "\n", 0), 0u);
    const std::string body = pem.substr(begin.size() + 1, pem.find(end) - begin.size() - 1);
    const std::string zero(1, '\0');
    const auto framed = [&](const std::string &first, const std::string &last) {
        return first + "\n" + body + last + "\n";
    };
    const struct {
        const char *what;
        std::string text;
        bool streamReads;  // what the stream reader gives, checked below too
    } cases[] = {
        {"as written", pem, true},
        {"a zero byte after the BEGIN line's last dash", framed(begin + zero + "junk", end), true},
        {"a zero byte after the END line's last dash", framed(begin, end + zero + "junk"), true},
        {"a zero byte inside the BEGIN label", framed("-----BEGIN PUBLIC KEY" + zero + "-----", end), false},
        {"a zero byte inside the END label", framed(begin, "-----END PUBLIC" + zero + " KEY-----"), false},
        {"a zero byte in a line before the BEGIN line", "text" + zero + "more\n" + pem, true},
        {"a line that starts with a zero byte before the BEGIN line", zero + "text\n" + pem, false},
        {"a zero byte after the key", pem + zero + "junk\n", true},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("key.pem").toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::FILE *file = std::fopen(path.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(std::fwrite(c.text.data(), 1, c.text.size(), file), c.text.size());
            std::fclose(file);
        }
        std::FILE *file = std::fopen(path.c_str(), "r");
        ASSERT_NE(file, nullptr);
        RSA *streamKey = PEM_read_RSA_PUBKEY(file, nullptr, nullptr, nullptr);
        const bool streamRead = streamKey != nullptr;
        RSA_free(streamKey);
        std::fclose(file);
        ERR_clear_error();
        ASSERT_EQ(streamRead, c.streamReads) << "the stream reader's answer";

        const QString expected = c.streamReads ? QString::fromStdString(testdata::expectedHashOf("rsa2048.pem"))
                                               : testdata::zeroText();
        EXPECT_EQ(KeyHashHelper::getKeyHash(QString::fromStdString(path)), expected);
    }
}

TEST(KeySources, BufferIsReadOnlyInPlace)
{
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    std::string copy = pem;
    KeyHashHelper::getKeyHashFromBinaryKey(copy.data(), static_cast<unsigned int>(copy.size()));
    EXPECT_EQ(copy, pem);
}

// A key file is read as the C library's "r" mode reads it: on Windows a
// Ctrl-Z ends the file, so a key after one is not read; elsewhere it is a
// byte like any other. CR LF lines are read everywhere. The C interface reads
// the bytes as they are (tests/windows/c-dll/run_host.py).
TEST(KeySources, KeyFileIsReadAsText)
{
#ifdef _WIN32
    const bool ctrlZEndsTheFile = true;
#else
    const bool ctrlZEndsTheFile = false;
#endif
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    const std::string hash = testdata::expectedHashOf("rsa2048.pem");
    const std::string zero = testdata::zeroText().toStdString();
    const struct {
        const char *name;
        std::string bytes;
        std::string expected;
    } rows[] = {
        {"CR LF lines", testdata::withLineEnds(pem, "\r\n"), hash},
        {"a Ctrl-Z line before the key", "\x1A\n" + pem, ctrlZEndsTheFile ? zero : hash},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QFile file(dir.filePath(QStringLiteral("key.pem")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(row.bytes.data(), static_cast<qint64>(row.bytes.size())),
                  static_cast<qint64>(row.bytes.size()));
        file.close();
        EXPECT_EQ(KeyHashHelper::getKeyHash(file.fileName()).toStdString(), row.expected);
    }
}

TEST(KeySources, PathBeyondAscii)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromUtf8("schl\xC3\xBC" "ssel-\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87-\xF0\x9F\x94\x91.pem"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(testdata::keyPath("rsa2048.pem")), path));
    EXPECT_EQ(KeyHashHelper::getKeyHash(path).toStdString(), testdata::expectedHashOf("rsa2048.pem"));
}
