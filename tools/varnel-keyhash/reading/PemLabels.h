// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_PEM_LABELS_H
#define VARNEL_KEYHASH_PEM_LABELS_H

// The PEM labels that the tool reads or names, each one row: its reader,
// the form that the failure names for a label that is not read, and what
// --help calls it. The PEM reader (KeyReader.cpp) and --help read this
// table; the forms that are named are worded in UnreadForms.cpp. Adding a
// label is one row and, for a new form, its reader.

#include "reading/Findings.h"

#include <cstddef>
#include <string>
#include <vector>

namespace varnel {

using BodyReader = void (*)(const unsigned char *der, std::size_t size, Findings &findings);

struct PemLabel {
    const char *label;
    // Reads the decoded body; null for a form that is only named.
    BodyReader read;
    // The form named in the failure, for a label that is not read.
    UnreadForm named;
    // Encryption headers on such a block mark an encrypted private key
    // (otherwise the block is merely unreadable).
    bool encryptedKey;
    // Named from its label alone, without decoding its body.
    bool namedByLabel;
    // The block is the library's key source, whose first block decides
    // the first key (LibraryPem.h).
    bool libraryReads;
    // What --help calls the form, and the kind of it that the label holds;
    // null for a label of a form that a row before names.
    const char *helpForm;
    const char *helpKind;
};

// The row of `label`, or nullptr.
const PemLabel *pemLabel(const std::string &label);

// The forms read, for --help: "a public key (SubjectPublicKeyInfo or
// PKCS #1)", ..., "a PKCS #7 bundle of certificates".
std::vector<std::string> formsReadHelp();

} // namespace varnel

#endif
