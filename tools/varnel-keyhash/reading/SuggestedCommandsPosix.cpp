// SPDX-License-Identifier: Apache-2.0
// Suggested commands for a POSIX shell, with the file's name in them.
#include "reading/SuggestedCommands.h"

#include "system/NameEscaping.h"

namespace varnel {

// Words the failure for a form that is not read, with a pipeline that ends in varnel-keyhash where
// one can extract a public key or certificate. An empty name means standard input, which the
// ssh-keygen commands reach as /dev/stdin; other names pass through shellWord before they enter
// the command.
std::string unreadFormMessage(UnreadForm form, const std::string &file)
{
    const std::string input = file.empty() ? std::string("/dev/stdin") : shellWord(file);
    switch (form) {
    // Without -in, openssl pkcs12 reads its own standard input, so the option is left out for an
    // empty name.
    case UnreadForm::Pkcs12:
        return "a PKCS #12 file, which is not read; its certificate is: openssl pkcs12"
               + (file.empty() ? std::string() : " -in " + input) + " -nokeys -clcerts | varnel-keyhash";
    case UnreadForm::OpenSshPrivateKey:
        // From a pipe, ssh-keygen -e cannot take a private key: -y reads it once.
        return "an OpenSSH private key, which is not read; its public key is: "
               + (file.empty() ? std::string("ssh-keygen -y -f /dev/stdin | ssh-keygen -e -m PKCS8 -f /dev/stdin")
                               : "ssh-keygen -e -m PKCS8 -f " + input)
               + " | varnel-keyhash";
    case UnreadForm::OpenSshPublicKey:
        return "an OpenSSH public key, which is not read; in PKCS #8 form it is: ssh-keygen -e -m PKCS8 -f "
               + input + " | varnel-keyhash";
    // Two steps are needed: -i turns the SSH2 key into OpenSSH form, and -e rewrites that as PKCS
    // #8 from the pipe.
    case UnreadForm::Ssh2PublicKey:
        return "an SSH2 public key, which is not read; in PKCS #8 form it is: ssh-keygen -i -m RFC4716 -f "
               + input + " | ssh-keygen -e -m PKCS8 -f /dev/stdin | varnel-keyhash";
    case UnreadForm::EcPrivateKey:
        return "no RSA key in it (it is an EC private key)";
    case UnreadForm::None:
        break;
    }
    return "no RSA key in it";
}

// No input is known here, so FILE stands for its name.
std::string suggestedCommandsHelp()
{
    return "  openssl pkcs12 -in FILE -nokeys -clcerts | varnel-keyhash    (PKCS #12)\n"
           "  ssh-keygen -e -m PKCS8 -f FILE | varnel-keyhash              (OpenSSH)\n"
           "  ssh-keygen -i -m RFC4716 -f FILE |\n"
           "      ssh-keygen -e -m PKCS8 -f /dev/stdin | varnel-keyhash    (SSH2)\n";
}

} // namespace varnel
