// SPDX-License-Identifier: Apache-2.0
// Suggested commands on Windows: cmd.exe and PowerShell quote names in ways
// of their own (cmd.exe runs what follows an & in a name), so a command
// names no file. It says FILE, and the message says which file that is; a
// name that a shell would split or run cannot reach either shell. Windows
// has no /dev/stdin, so a command never reads a file's text from a pipe.
#include "reading/SuggestedCommands.h"

namespace varnel {

std::string unreadFormMessage(UnreadForm form, const std::string &file)
{
    const std::string what = file.empty() ? " (FILE: the file it came from)" : " (FILE: this file)";
    switch (form) {
    case UnreadForm::Pkcs12:
        return "a PKCS #12 file, which is not read; its certificate is: openssl pkcs12 -in FILE -nokeys -clcerts"
               " | varnel-keyhash" + what;
    case UnreadForm::OpenSshPrivateKey:
    case UnreadForm::OpenSshPublicKey:
        return std::string(form == UnreadForm::OpenSshPrivateKey ? "an OpenSSH private key" : "an OpenSSH public key")
               + ", which is not read; its public key in PKCS #8 form is: ssh-keygen -e -m PKCS8 -f FILE"
                 " | varnel-keyhash" + what;
    case UnreadForm::Ssh2PublicKey:
        return "an SSH2 public key, which is not read; ssh-keygen -i -m RFC4716 -f FILE writes it in OpenSSH form,"
               " and ssh-keygen -e -m PKCS8 -f with that file then in a form this tool reads" + what;
    case UnreadForm::EcPrivateKey:
        return "no RSA key in it (it is an EC private key)";
    case UnreadForm::None:
        break;
    }
    return "no RSA key in it";
}

std::string suggestedCommandsHelp()
{
    return "  openssl pkcs12 -in FILE -nokeys -clcerts | varnel-keyhash    (PKCS #12)\n"
           "  ssh-keygen -e -m PKCS8 -f FILE | varnel-keyhash              (OpenSSH)\n"
           "  ssh-keygen -i -m RFC4716 -f FILE, then ssh-keygen -e -m PKCS8 -f with\n"
           "      the OpenSSH key it wrote                                  (SSH2)\n";
}

} // namespace varnel
