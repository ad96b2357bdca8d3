// SPDX-License-Identifier: Apache-2.0
#include "PinSource.h"

#include "KeyFile.h"

#include <cctype>
#include <system_error>

namespace varnel {
namespace token {
namespace {

// Turns a pin-source into the bytes of a PIN. The source is first reduced to a local path or
// refused, then the file is opened with a size limit, read into a buffer with one spare byte, and
// stripped of one line end. Each refusal carries a status and a sentence that names the source or
// the path, but not what the file holds.
constexpr char kFileScheme[] = "file:";

// Whether `text` begins with a URI scheme ("exec:", "env:"), which RFC 3986
// spells as a letter, then letters, digits, "+", "-" or ".", then ":".
bool hasScheme(const std::string &text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    // A character such as "/" before the colon makes the text a path: "pins/a:b" has no scheme,
    // while "exec:x" has one.
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

PinFromSource refused(core::Status status, std::string failure)
{
    PinFromSource result;
    result.status = status;
    result.failure = std::move(failure);
    return result;
}

} // namespace

PinFromSource readPinSource(const std::string &source)
{
    std::string path = source;
    // The comparison is exact, so "FILE:" is not taken off here but refused by hasScheme() below.
    if (path.rfind(kFileScheme, 0) == 0) {
        path.erase(0, sizeof kFileScheme - 1);
        // file:///x and file://localhost/x name the local file /x.
        if (path.rfind("//", 0) == 0) {
            // For "//localhost/etc/pin" the slash is at 11, the host is the 9 characters from 2,
            // and erasing 11 characters leaves "/etc/pin". For "///x" the slash is at 2 and the
            // host is empty.
            const std::size_t slash = path.find('/', 2);
            const std::string host = path.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
            if ((!host.empty() && host != "localhost") || slash == std::string::npos)
                return refused(core::Status::BadUri, "the pin-source " + source + " names no local file");
            path.erase(0, slash);
        }
    } else if (hasScheme(path)) {
        return refused(core::Status::BadUri,
                       "the pin-source " + source + " is not a file (only files are read for a PIN)");
    }

    // Used both for a size refused at opening and for one found while reading.
    const auto tooLong = [&] {
        return refused(core::Status::CannotOpen, "the pin-source " + path + " holds more than "
                                                     + std::to_string(kLongestPin) + " bytes, more than any PIN");
    };
    const core::OpenedFile file = core::openKeyFile(path, core::FileMode::Binary, kLongestPin);
    if (file.refusal == core::OpenRefusal::TooLarge)
        return tooLong();
    if (file.refusal != core::OpenRefusal::None) {
        const std::string why = file.refusal == core::OpenRefusal::CannotOpen
                                    ? std::generic_category().message(file.error)
                                    : "it is not a regular file";
        return refused(core::statusOf(file.refusal), "the pin-source " + path + " cannot be read: " + why);
    }
    PinFromSource result;
    // One byte more than a PIN may have, to tell a file that is too long.
    result.pin = SecretBytes(kLongestPin + 1);
    std::size_t size = 0;
    // A read may give less than was asked for, so the loop goes on until one gives nothing. It
    // leaves as soon as size passes kLongestPin, so the space left is at least one byte at each
    // read and a 0 can only mean the end.
    for (;;) {
        int error = 0;
        const long got = core::readSome(file.fd.get(), result.pin.data() + size, kLongestPin + 1 - size, error);
        if (got < 0)
            return refused(core::Status::CannotOpen,
                           "the pin-source " + path + " cannot be read: " + std::generic_category().message(error));
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
        if (size > kLongestPin)
            return tooLong();
    }
    result.pin.setSize(size);
    // Only one line end goes: "1234\r\n" gives "1234", and "1234\n\n" keeps its first "\n". A "\r"
    // is dropped only in front of a removed "\n".
    if (!result.pin.empty() && result.pin.back() == '\n') {
        result.pin.pop_back();
        if (!result.pin.empty() && result.pin.back() == '\r')
            result.pin.pop_back();
    }
    return result;
}

} // namespace token
} // namespace varnel
