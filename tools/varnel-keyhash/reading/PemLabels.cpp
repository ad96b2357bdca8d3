// SPDX-License-Identifier: Apache-2.0
#include "reading/PemLabels.h"

#include "reading/Certificates.h"
#include "reading/KeyForms.h"

#include <openssl/pem.h>


namespace varnel {
namespace {

// Ties each PEM label to the way its block is handled, and builds the --help list of readable
// forms from the same rows. Lookups return a pointer into the constant table, while the help list
// comes from one pass that depends on row order. kRead fills the unread-form column of rows that
// have a reader.
constexpr UnreadForm kRead = UnreadForm::None;

// Rows sharing a help form must not have another form between them, or formsReadHelp lists that
// form twice; rows with a null form may stand between.
const PemLabel kPemLabels[] = {
    // label, reader, named form, encrypted key, named by label, the library's, --help's form and kind
    {PEM_STRING_PUBLIC, readSpki, kRead, false, false, true, "a public key", "SubjectPublicKeyInfo"},
    {PEM_STRING_RSA_PUBLIC, readRsaPublicKey, kRead, false, false, false, "a public key", "PKCS #1"},
    {PEM_STRING_RSA, readRsaPrivateKey, kRead, true, false, false, "an unencrypted private key", "PKCS #1"},
    {PEM_STRING_PKCS8INF, readPkcs8, kRead, false, false, false, "an unencrypted private key", "PKCS #8"},
    {PEM_STRING_PKCS8, readEncryptedPkcs8, kRead, false, false, false, nullptr, nullptr},
    {PEM_STRING_X509, readCertificate, kRead, false, false, false, "an X.509 certificate", nullptr},
    {PEM_STRING_X509_OLD, readCertificate, kRead, false, false, false, nullptr, nullptr},
    {PEM_STRING_X509_TRUSTED, readCertificate, kRead, false, false, false, nullptr, nullptr},
    {PEM_STRING_X509_REQ, readRequest, kRead, false, false, false, "a certificate request", "PKCS #10"},
    {PEM_STRING_X509_REQ_OLD, readRequest, kRead, false, false, false, nullptr, nullptr},
    {PEM_STRING_PKCS7, readPkcs7, kRead, false, false, false, "a PKCS #7 bundle of certificates", nullptr},
    {PEM_STRING_PKCS7_SIGNED, readPkcs7, kRead, false, false, false, nullptr, nullptr},
    {PEM_STRING_CMS, readPkcs7, kRead, false, false, false, nullptr, nullptr},
    {PEM_STRING_ECPRIVATEKEY, nullptr, UnreadForm::EcPrivateKey, false, false, false, nullptr, nullptr},
    {"OPENSSH PRIVATE KEY", nullptr, UnreadForm::OpenSshPrivateKey, false, true, false, nullptr, nullptr},
};

} // namespace

const PemLabel *pemLabel(const std::string &label)
{
    // The whole text must match, case and spaces included.
    for (const PemLabel &known : kPemLabels) {
        if (label == known.label)
            return &known;
    }
    return nullptr;
}

std::vector<std::string> formsReadHelp()
{
    // Each form with its kinds in parentheses, in the order of the rows.
    std::vector<std::string> forms;
    std::string form;
    std::string kinds;
    const auto done = [&] {
        // Nothing is held yet when the first row calls this, so no empty entry is added.
        if (!form.empty())
            forms.push_back(form + (kinds.empty() ? "" : " (" + kinds + ")"));
    };
    for (const PemLabel &row : kPemLabels) {
        if (!row.helpForm)
            continue;
        // The first two rows share "a public key", so their kinds join into "a public key
        // (SubjectPublicKeyInfo or PKCS #1)".
        if (form != row.helpForm) {
            done();
            form = row.helpForm;
            kinds.clear();
        }
        if (row.helpKind)
            kinds += (kinds.empty() ? "" : " or ") + std::string(row.helpKind);
    }
    // A form is added only when another follows, so the last one needs this call.
    done();
    return forms;
}

} // namespace varnel
