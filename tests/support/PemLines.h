// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_TESTS_PEM_LINES_H
#define VARNEL_TESTS_PEM_LINES_H

// A test key's PEM block cut into its lines, to build variants of it from.

#include "TestData.h"

#include <string>
#include <vector>

namespace testdata {

struct PemLines {
    std::string begin;
    std::vector<std::string> body;
    std::string end;

    explicit PemLines(const std::string &file)
    {
        std::string text = readFile(keyPath(file));
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t stop = text.find('\n', at);
            lines.push_back(text.substr(at, stop - at));
            at = stop + 1;
        }
        begin = lines.front();
        end = lines.back();
        body.assign(lines.begin() + 1, lines.end() - 1);
    }

    // Lines `from` to `to` (not included) of the body.
    std::vector<std::string> lines(std::size_t from, std::size_t to) const
    {
        return std::vector<std::string>(body.begin() + static_cast<std::ptrdiff_t>(from),
                                        body.begin() + static_cast<std::ptrdiff_t>(to));
    }

    // The body's lines with `sign` in the middle of each.
    std::vector<std::string> spaced(const std::string &sign) const
    {
        std::vector<std::string> out;
        for (const std::string &line : body)
            out.push_back(line.substr(0, line.size() / 2) + sign + line.substr(line.size() / 2));
        return out;
    }

    // The base64 on two lines, the first of `at` characters.
    std::vector<std::string> split(std::size_t at) const
    {
        const std::string all = joined();
        return {all.substr(0, at), all.substr(at)};
    }

    std::string joined() const
    {
        std::string all;
        for (const std::string &line : body)
            all += line;
        return all;
    }

    // The block with `inside` as its lines between BEGIN and END.
    std::string with(const std::vector<std::string> &inside, const std::string &beginLine = {},
                     const std::string &endLine = {}) const
    {
        std::string text = (beginLine.empty() ? begin : beginLine) + "\n";
        for (const std::string &line : inside)
            text += line + "\n";
        return text + (endLine.empty() ? end : endLine) + "\n";
    }

    std::string block() const { return with(body); }
};

inline std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace testdata

#endif
