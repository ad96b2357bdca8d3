// SPDX-License-Identifier: Apache-2.0
#include "reading/KeyReader.h"

#include "reading/Certificates.h"
#include "reading/Der.h"
#include "reading/Findings.h"
#include "reading/KeyForms.h"
#include "reading/LibraryPem.h"
#include "reading/PemLabels.h"
#include "reading/PemScanner.h"

#include "TextLines.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <cstring>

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

// The library's key sources' reading of the first PUBLIC KEY block, and
// the key that they read from it.
struct LibraryKey {
    core::PemReading reading;
    // The BEGIN line of the block that gave their key (after a byte-order
    // mark in front of it), or null when they read none.
    const unsigned char *begin = nullptr;
    std::vector<unsigned char> modulus;
};

LibraryKey libraryKey(const unsigned char *data, std::size_t size, core::KeyBuffers &buffers)
{
    static const unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
    LibraryKey library;
    library.reading = libraryReading(data, size, buffers);
    if (library.reading.finding != core::PemFinding::Key)
        return library;
    // The reader cuts a byte-order mark off a BEGIN line, as the scanner does.
    const unsigned char *begin = data + library.reading.block.offset;
    if (static_cast<std::size_t>(data + size - begin) > sizeof kByteOrderMark
        && std::memcmp(begin, kByteOrderMark, sizeof kByteOrderMark) == 0)
        begin += sizeof kByteOrderMark;
    library.begin = begin;
    // Copied: the walks of later keys write the buffers it may point into.
    library.modulus = modulusOf(library.reading.key.modulus);
    return library;
}

void readPemBlock(const PemBlock &block, const LibraryKey &library, std::vector<unsigned char> &der,
                  Findings &findings)
{
    const PemLabel *form = pemLabel(block.label);
    if (!form)
        return;
    // The block whose key the library's key sources read gives that key,
    // which the core's reader took out of it: its body is not decoded again.
    // (The tool's own decoding gives the same modulus, or none where OpenSSL
    // passes over bytes that it refuses: the end of a key file's line after
    // a zero byte, control bytes at the end of a line.)
    if (form->libraryReads && block.begin == library.begin) {
        findings.setInPemPublicKey(true);
        findings.offerModulus({library.modulus.data(), library.modulus.size()});
        findings.setInPemPublicKey(false);
        return;
    }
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

void readPem(const unsigned char *data, std::size_t size, const LibraryKey &library, std::vector<unsigned char> &der,
             Findings &findings)
{
    PemScanner scanner(data, size);
    PemBlock block;
    while (!findings.done() && scanner.next(block))
        readPemBlock(block, library, der, findings);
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
void putLibraryKeyFirst(const unsigned char *data, LibraryKey &library, bool firstInPemPublicKey, std::size_t wanted,
                        KeyReadResult &result)
{
    if (!library.begin) {
        if (firstInPemPublicKey && !result.keys.empty())
            result.libraryDisagrees = explainLibraryRefusal(data, library.reading);
        return;
    }
    FoundKey first{std::move(library.modulus), std::string()};
    std::vector<FoundKey> &keys = result.keys;
    for (auto key = keys.begin(); key != keys.end(); ++key) {
        if (key->modulus == first.modulus) {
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

KeyReadResult readRsaKeys(const unsigned char *data, std::size_t size, std::size_t wanted, ReadBuffers &buffers)
{
    Findings findings(wanted, buffers.keys);
    // The library's key sources see the bytes as they are.
    const unsigned char *const input = data;
    const std::size_t inputSize = data ? size : 0;
    bool pem = false;
    LibraryKey library;
    if (data && size > 0) {
        // A byte-order mark, as Windows editors write it in front of text.
        if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
            data += 3;
            size -= 3;
        }
        // Without a BEGIN line anywhere the library's key sources read
        // nothing; with one, their reading comes first, since the tool's
        // reading of their block takes its key.
        pem = containsPemBegin(data, size);
        if (pem && wanted > 0)
            library = libraryKey(input, inputSize, buffers.keys);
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
        // 0x30.
        if (!findings.recognised() && size > 0 && data[0] == 0x30)
            readWholeSpki(data, size, findings);
        if (!findings.recognised()) {
            if (pem)
                readPem(data, size, library, buffers.pem, findings);
            else if (!oneDer && der::readElement(data, data + size, top))
                readDer(top, findings);
        }
        if (!findings.recognised())
            readSshText(data, size, findings);
    }
    const bool firstInPemPublicKey = findings.firstInPemPublicKey();
    KeyReadResult result = findings.result();
    if (pem && wanted > 0)
        putLibraryKeyFirst(input, library, firstInPemPublicKey, wanted, result);
    // Failed attempts leave entries on this thread's error queue; none of
    // them is reported, so drop them.
    ERR_clear_error();
    return result;
}

} // namespace varnel
