// SPDX-License-Identifier: Apache-2.0
#include "reading/KeyReader.h"

#include "reading/Certificates.h"
#include "reading/Der.h"
#include "reading/Findings.h"
#include "reading/KeyForms.h"
#include "reading/LibraryPem.h"
#include "reading/PemLabels.h"
#include "reading/PemScanner.h"

#include "DerPublicKey.h"
#include "TextLines.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>


namespace varnel {
namespace {

struct Pkcs12Free {
    void operator()(PKCS12 *p12) const { PKCS12_free(p12); }
};
using Pkcs12Ptr = std::unique_ptr<PKCS12, Pkcs12Free>;

// DER has no label: the shape of the outer SEQUENCE tells the form.
void readDer(const der::Element &top, Findings &findings)
{
    if (!top.isSequence())
        return;
    constexpr int kSeen = 3;
    der::Element kids[kSeen];
    int count = 0;
    int integers = 0;
    der::Children children(top);
    for (der::Element kid; children.next(kid); ++count) {
        if (count < kSeen)
            kids[count] = kid;
        if (kid.isInteger())
            ++integers;
    }
    if (!children.atEnd() || count < 2)
        return;

    const unsigned char *der = top.begin;
    const std::size_t size = top.size();
    if (count == 2 && kids[0].isSequence() && kids[1].isBitString()) {
        readSpki(der, size, findings);
    } else if (readSignedDer(top, findings) || readPkcs7Der(top, findings)) {
        // a certificate, a request or a bundle of certificates
    } else if (count == 2 && kids[0].isSequence() && kids[1].isOctetString()) {
        readEncryptedPkcs8(der, size, findings);
    } else if (count == 2 && integers == 2) {
        readUnlabelledRsaPublicKey(der, size, findings);
    } else if (count >= 9 && kids[0].isInteger() && kids[1].isInteger() && kids[2].isInteger()) {
        readRsaPrivateKey(der, size, findings);
    } else if (count >= 3 && kids[0].isInteger() && kids[1].isSequence() && kids[2].isOctetString()) {
        readPkcs8(der, size, findings);
    } else if (der::smallInteger(kids[0]) == 3 && kids[1].isSequence() && count <= 3) {
        const unsigned char *p = der;
        if (Pkcs12Ptr(d2i_PKCS12(nullptr, &p, derLength(size))))
            findings.sawForm(UnreadForm::Pkcs12);
    } else if (der::smallInteger(kids[0]) == 1 && kids[1].isOctetString() && count <= 4) {
        findings.sawForm(UnreadForm::EcPrivateKey);
    }
}

void readPemBlock(const PemBlock &block, std::vector<unsigned char> &der, Findings &findings)
{
    const PemLabel *form = pemLabel(block.label);
    if (!form)
        return;
    if (form->namedByLabel) {
        findings.sawForm(form->named);
        return;
    }
    bool encrypted = false;
    if (!decodePemBody(block, der, encrypted))
        return;
    if (!form->read) {
        findings.sawForm(form->named);
        return;
    }
    // Encryption headers make the bytes unreadable without a pass phrase,
    // which is never asked for.
    if (encrypted) {
        if (form->encryptedKey)
            findings.sawEncryptedKey();
        return;
    }
    findings.setInPemPublicKey(form->libraryReads);
    form->read(der.data(), der.size(), findings);
    findings.setInPemPublicKey(false);
}

void readPem(const unsigned char *data, std::size_t size, Findings &findings)
{
    PemScanner scanner(data, size);
    PemBlock block;
    std::vector<unsigned char> der;
    while (!findings.done() && scanner.next(block))
        readPemBlock(block, der, findings);
}

// The one-line OpenSSH public key ("ssh-rsa AAAA... comment") and the SSH2
// public key file.
void readSshText(const unsigned char *data, std::size_t size, Findings &findings)
{
    const unsigned char *p = data;
    const unsigned char *end = data + size;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    if (core::startsWith(p, end, "---- BEGIN SSH2 PUBLIC KEY ----")) {
        findings.sawForm(UnreadForm::Ssh2PublicKey);
        return;
    }
    if (!core::startsWith(p, end, "ssh-") && !core::startsWith(p, end, "ecdsa-sha2-") && !core::startsWith(p, end, "sk-"))
        return;
    while (p < end && *p != ' ' && *p != '\t' && *p != '\n')
        ++p;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    // Every key blob starts with the length of its type name, 00 00 00 0x.
    if (core::startsWith(p, end, "AAAA"))
        findings.sawForm(UnreadForm::OpenSshPublicKey);
}

// What the library's key sources read from the same bytes is the first key:
// the tool gives their answer for every input they read. They read only PEM
// "PUBLIC KEY" blocks, so an input whose first key came from such a block
// that they do not read gets a warning that says why.
void putLibraryKeyFirst(const unsigned char *data, std::size_t size, bool firstInPemPublicKey,
                        std::size_t wanted, KeyReadResult &result)
{
    LibraryReading library = libraryReading(data, size);
    if (!library.key) {
        if (firstInPemPublicKey && !result.keys.empty())
            result.libraryDisagrees = explainLibraryRefusal(data, size);
        return;
    }
    FoundKey first{std::move(library.key), std::string()};
    std::vector<FoundKey> &keys = result.keys;
    for (auto key = keys.begin(); key != keys.end(); ++key) {
        if (sameModulus(key->key.get(), first.key.get())) {
            first.subject = std::move(key->subject);
            keys.erase(key);
            break;
        }
    }
    if (keys.empty())
        result = KeyReadResult();
    result.outcome = KeyReadOutcome::RsaKey;
    result.keys.insert(result.keys.begin(), std::move(first));
    if (result.keys.size() > wanted)
        result.keys.resize(wanted);
}

} // namespace

KeyReadResult readRsaKeys(const unsigned char *data, std::size_t size, std::size_t wanted)
{
    Findings findings(wanted);
    // The library's key sources see the bytes as they are.
    const unsigned char *const input = data;
    const std::size_t inputSize = data ? size : 0;
    bool pem = false;
    if (data && size > 0) {
        // A byte-order mark, as Windows editors write it in front of text.
        if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
            data += 3;
            size -= 3;
        }
        // One complete DER structure is DER, whatever text its bytes hold;
        // otherwise PEM blocks when there are any, else DER followed by
        // anything.
        der::Element top;
        const bool oneDer = der::isOneSequence(data, size);
        if (oneDer && der::readElement(data, data + size, top))
            readDer(top, findings);
        // What the C interface reads as DER is that key here too, also in
        // the BER forms that the walk does not take apart (a constructed
        // BIT STRING). Such a structure is a SEQUENCE, whose first byte is
        // 0x30: other input (PEM text) is not handed to OpenSSL's reader,
        // whose failure would cost as much as a key read.
        if (!findings.recognised() && size > 0 && data[0] == 0x30)
            findings.offer(core::readDerPublicKey(data, size));
        pem = containsPemBegin(data, size);
        if (!findings.recognised()) {
            if (pem)
                readPem(data, size, findings);
            else if (!oneDer && der::readElement(data, data + size, top))
                readDer(top, findings);
        }
        if (!findings.recognised())
            readSshText(data, size, findings);
    }
    const bool firstInPemPublicKey = findings.firstInPemPublicKey();
    KeyReadResult result = findings.result();
    // Without a BEGIN line anywhere the library's key sources read nothing.
    if (pem && wanted > 0)
        putLibraryKeyFirst(input, inputSize, firstInPemPublicKey, wanted, result);
    // Failed attempts leave entries on this thread's error queue; none of
    // them is reported, so drop them.
    ERR_clear_error();
    return result;
}

} // namespace varnel
