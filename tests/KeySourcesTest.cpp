// The key hash text of PEM keys read from files and from memory.

#include "TestData.h"

#include <KeyHashHelper.h>

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <string>

namespace {

QString hashOfFile(const std::string &name)
{
    return KeyHashHelper::getKeyHash(QString::fromStdString(testdata::keyPath(name)));
}

QString hashOfBuffer(const std::string &bytes)
{
    return KeyHashHelper::getKeyHashFromBinaryKey(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// Runs `call` and returns what it printed on standard output.
template <typename Call>
std::string printedBy(Call call)
{
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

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
        const std::string message = "Error: Np does not fit into the header field\n";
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

TEST(KeySources, BufferIsReadOnlyInPlace)
{
    const std::string pem = testdata::readFile(testdata::keyPath("rsa2048.pem"));
    std::string copy = pem;
    KeyHashHelper::getKeyHashFromBinaryKey(copy.data(), static_cast<unsigned int>(copy.size()));
    EXPECT_EQ(copy, pem);
}

TEST(KeySources, PathBeyondAscii)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromUtf8("schl\xC3\xBC" "ssel-\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87-\xF0\x9F\x94\x91.pem"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(testdata::keyPath("rsa2048.pem")), path));
    EXPECT_EQ(KeyHashHelper::getKeyHash(path).toStdString(), testdata::expectedHashOf("rsa2048.pem"));
}
