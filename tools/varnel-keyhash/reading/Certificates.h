// SPDX-License-Identifier: Apache-2.0
#ifndef VARNEL_KEYHASH_CERTIFICATES_H
#define VARNEL_KEYHASH_CERTIFICATES_H

// Keys inside signed structures: X.509 certificates, certificate requests
// (PKCS #10) and PKCS #7 (CMS) SignedData bundles of certificates, as .p7b
// files hold them. The structures are walked, not decoded: only the subject
// public key and the subject are taken out, so a certificate that OpenSSL
// would refuse for a field that does not matter here still gives its key.

#include "reading/Der.h"
#include "reading/Findings.h"

#include <cstddef>

namespace varnel {

// The key of the certificate or certificate request that `top` is; false
// when `top` is no signed structure (SEQUENCE { body, algorithm, signature }).
bool readSignedDer(const der::Element &top, Findings &findings);

// The keys of the certificates in a PKCS #7 SignedData ContentInfo that
// `top` is, in order; false when it is no such structure.
bool readPkcs7Der(const der::Element &top, Findings &findings);

// PEM bodies: "CERTIFICATE" (a certificate, anything after it as in a trusted
// certificate, or a PKCS #7 bundle as some tools label theirs), "CERTIFICATE
// REQUEST", "PKCS7".
void readCertificate(const unsigned char *der, std::size_t size, Findings &findings);
void readRequest(const unsigned char *der, std::size_t size, Findings &findings);
void readPkcs7(const unsigned char *der, std::size_t size, Findings &findings);

} // namespace varnel

#endif
