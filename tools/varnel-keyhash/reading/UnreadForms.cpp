// SPDX-License-Identifier: Apache-2.0
#include "reading/UnreadForms.h"

#include "system/NameEscaping.h"


namespace varnel {
namespace {

// The text of a suggestion for one system's shells: what leads up to the
// command, the command for a file (@FILE@ where its name goes) and for
// standard input (null: the same), and its line in --help.
struct ShellText {
    const char *lead;
    const char *forFile;
    const char *forInput;
    const char *help;
};

struct UnreadFormText {
    UnreadForm form;
    const char *name;      // "a PKCS #12 file"
    const char *helpName;  // in --help's list; null for a form that a row before names
    ShellText posix;       // null texts: no command (no RSA key in it)
    ShellText windows;
};

const UnreadFormText kUnreadForms[] = {
    {UnreadForm::Pkcs12, "a PKCS #12 file", "PKCS #12 files",
     {"its certificate is: ", "openssl pkcs12 -in @FILE@ -nokeys -clcerts | varnel-keyhash",
      "openssl pkcs12 -nokeys -clcerts | varnel-keyhash",
      "  openssl pkcs12 -in FILE -nokeys -clcerts | varnel-keyhash    (PKCS #12)\n"},
     {"its certificate is: ", "openssl pkcs12 -in FILE -nokeys -clcerts | varnel-keyhash", nullptr,
      "  openssl pkcs12 -in FILE -nokeys -clcerts | varnel-keyhash    (PKCS #12)\n"}},
    {UnreadForm::EcPrivateKey, "an EC private key", "EC private keys", {}, {}},
    // From a pipe, ssh-keygen -e cannot take a private key: -y reads it once.
    {UnreadForm::OpenSshPrivateKey, "an OpenSSH private key", "OpenSSH keys",
     {"its public key is: ", "ssh-keygen -e -m PKCS8 -f @FILE@ | varnel-keyhash",
      "ssh-keygen -y -f /dev/stdin | ssh-keygen -e -m PKCS8 -f /dev/stdin | varnel-keyhash",
      "  ssh-keygen -e -m PKCS8 -f FILE | varnel-keyhash              (OpenSSH)\n"},
     {"its public key in PKCS #8 form is: ", "ssh-keygen -e -m PKCS8 -f FILE | varnel-keyhash", nullptr,
      "  ssh-keygen -e -m PKCS8 -f FILE | varnel-keyhash              (OpenSSH)\n"}},
    {UnreadForm::OpenSshPublicKey, "an OpenSSH public key", nullptr,
     {"in PKCS #8 form it is: ", "ssh-keygen -e -m PKCS8 -f @FILE@ | varnel-keyhash",
      "ssh-keygen -e -m PKCS8 -f /dev/stdin | varnel-keyhash", nullptr},
     {"its public key in PKCS #8 form is: ", "ssh-keygen -e -m PKCS8 -f FILE | varnel-keyhash", nullptr, nullptr}},
    {UnreadForm::Ssh2PublicKey, "an SSH2 public key", "SSH2 keys",
     {"in PKCS #8 form it is: ",
      "ssh-keygen -i -m RFC4716 -f @FILE@ | ssh-keygen -e -m PKCS8 -f /dev/stdin | varnel-keyhash",
      "ssh-keygen -i -m RFC4716 -f /dev/stdin | ssh-keygen -e -m PKCS8 -f /dev/stdin | varnel-keyhash",
      "  ssh-keygen -i -m RFC4716 -f FILE |\n"
      "      ssh-keygen -e -m PKCS8 -f /dev/stdin | varnel-keyhash    (SSH2)\n"},
     {"", "ssh-keygen -i -m RFC4716 -f FILE writes it in OpenSSH form, and ssh-keygen -e -m PKCS8 -f with that file"
          " then in a form this tool reads",
      nullptr,
      "  ssh-keygen -i -m RFC4716 -f FILE, then ssh-keygen -e -m PKCS8 -f with\n"
      "      the OpenSSH key it wrote                                  (SSH2)\n"}},
};

// The shell text of this system, and what it adds to say which file FILE
// is (Windows' commands name no file).
#if defined(_WIN32)
constexpr ShellText UnreadFormText::*kShell = &UnreadFormText::windows;
constexpr const char *kFileNote = " (FILE: this file)";
constexpr const char *kInputNote = " (FILE: the file it came from)";
#else
constexpr ShellText UnreadFormText::*kShell = &UnreadFormText::posix;
constexpr const char *kFileNote = "";
constexpr const char *kInputNote = "";
#endif

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

std::string unreadFormMessage(UnreadForm form, const std::string &file)
{
    for (const UnreadFormText &row : kUnreadForms) {
        if (row.form != form)
            continue;
        const ShellText &shell = row.*kShell;
        if (!shell.lead)
            return std::string("no RSA key in it (it is ") + row.name + ")";
        const std::string command = file.empty() ? std::string(shell.forInput ? shell.forInput : shell.forFile)
                                                 : replaced(shell.forFile, "@FILE@", shellWord(file));
        return std::string(row.name) + ", which is not read; " + shell.lead + command
               + (file.empty() ? kInputNote : kFileNote);
    }
    return "no RSA key in it";
}

std::vector<std::string> unreadFormsHelp()
{
    std::vector<std::string> names;
    for (const UnreadFormText &row : kUnreadForms) {
        if (row.helpName)
            names.push_back(row.helpName);
    }
    return names;
}

std::string suggestedCommandsHelp()
{
    std::string text;
    for (const UnreadFormText &row : kUnreadForms) {
        if (const char *help = (row.*kShell).help)
            text += help;
    }
    return text;
}

} // namespace varnel
