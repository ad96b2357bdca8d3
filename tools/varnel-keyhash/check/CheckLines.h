// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_CHECK_LINES_H
#define VARNEL_KEYHASH_CHECK_LINES_H

// Check lines read as coreutils' sha256sum -c (9.1) reads its own, with the
// tool's two lengths of hex digits (a key hash or a public key block):
//  - blanks (spaces, tabs) in front are passed over, then a backslash marks
//    an escaped name (\\, \n and \r; any other escape, a backslash at the
//    end, or a zero byte in the name makes the line improperly formatted);
//  - the digits are followed by one blank, then either the type sign (a
//    space, or '*' for binary mode) and the name, or the name alone (the
//    form of BSD's "reversed" lines). Once a line of one of these two forms
//    was read, a line of the other is not in that run: after a typed line, a
//    line without the type sign is improperly formatted; after a line without
//    it, what follows the blank is all name, type sign included;
//  - every byte after that is the name, blanks included.
// Lines that start with '#' and empty lines are no check lines and are not
// counted; a carriage return before the line feed is dropped before this.
//
// A file whose lines end in line feeds holds no zero byte, and one whose
// lines end in zero bytes (-z) holds comments without line feeds: a line
// with the other line end comes from a file that mixes both, where it may
// hide check lines. It is never taken for a comment, and a line-feed line
// with a zero byte is improperly formatted (sha256sum would take the name up
// to the zero byte and pass over what follows).

#include <string>

namespace varnel {

// One line of a check file: the expected value and the name it is for.
struct CheckLine {
    std::string expected; // hex digits, upper case: a key hash or a block
    std::string name;     // unescaped
};

class CheckLineParser {
public:
    // With `zero`, lines were written with -z: names are taken as they are.
    explicit CheckLineParser(bool zero) : zero_(zero) {}
    void setZero(bool zero) { zero_ = zero; }
    bool zero() const { return zero_; }

    // False when `line` is not of the form above.
    bool parse(const std::string &line, CheckLine &parsed);

private:
    enum class Form { Unknown, Typed, Untyped };
    bool zero_;
    Form form_ = Form::Unknown;
};

// Not a check line, and not counted: a comment or an empty line, in a file
// whose lines end in zero bytes when `zero`.
bool isCommentOrEmpty(const std::string &line, bool zero);

} // namespace varnel

#endif
