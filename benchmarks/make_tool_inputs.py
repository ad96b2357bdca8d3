#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Writes many key files of each form for the tool's benchmarks.

    make_tool_inputs.py DIR [COUNT] [KEYS]

DIR/<form>/NNNNN.<ext> for every form the tool reads, COUNT files each
(default 2000), holding KEYS different 2048-bit RSA keys in turn (default
16): the cost per key over many files, with the keys varied. Every file of
one number holds one key in every form, so all forms must give one hash.
Uses Debian's python3-cryptography.
"""

import datetime
import pathlib
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID

Encoding = serialization.Encoding
PublicFormat = serialization.PublicFormat
PrivateFormat = serialization.PrivateFormat


def certificate(key, number):
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, f"varnel bench {number}")])
    start = datetime.datetime(2026, 1, 1)
    return (x509.CertificateBuilder().subject_name(name).issuer_name(name)
            .public_key(key.public_key()).serial_number(number + 1)
            .not_valid_before(start).not_valid_after(start + datetime.timedelta(days=3650))
            .sign(key, hashes.SHA256()))


def request(key, number):
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, f"varnel bench {number}")])
    return x509.CertificateSigningRequestBuilder().subject_name(name).sign(key, hashes.SHA256())


def forms(key, number):
    public = key.public_key()
    cert = certificate(key, number)
    none = serialization.NoEncryption()
    return {
        "public-pem": ("pem", public.public_bytes(Encoding.PEM, PublicFormat.SubjectPublicKeyInfo)),
        "public-der": ("der", public.public_bytes(Encoding.DER, PublicFormat.SubjectPublicKeyInfo)),
        "pkcs1-public-pem": ("pem", public.public_bytes(Encoding.PEM, PublicFormat.PKCS1)),
        "pkcs1-public-der": ("der", public.public_bytes(Encoding.DER, PublicFormat.PKCS1)),
        "certificate-pem": ("pem", cert.public_bytes(Encoding.PEM)),
        "certificate-der": ("der", cert.public_bytes(Encoding.DER)),
        "request-pem": ("pem", request(key, number).public_bytes(Encoding.PEM)),
        "private-pkcs8-pem": ("pem", key.private_bytes(Encoding.PEM, PrivateFormat.PKCS8, none)),
        "private-pkcs8-der": ("der", key.private_bytes(Encoding.DER, PrivateFormat.PKCS8, none)),
        "private-pkcs1-pem": ("pem", key.private_bytes(Encoding.PEM, PrivateFormat.TraditionalOpenSSL, none)),
    }


def main(argv):
    if not argv:
        sys.exit(__doc__)
    root = pathlib.Path(argv[0])
    count = int(argv[1]) if len(argv) > 1 else 2000
    key_count = int(argv[2]) if len(argv) > 2 else 16
    keys = [rsa.generate_private_key(public_exponent=65537, key_size=2048) for _ in range(key_count)]
    encoded = [forms(key, i) for i, key in enumerate(keys)]
    for form in encoded[0]:
        (root / form).mkdir(parents=True, exist_ok=True)
    for i in range(count):
        for form, (ext, data) in encoded[i % key_count].items():
            (root / form / f"{i:05d}.{ext}").write_bytes(data)


if __name__ == "__main__":
    main(sys.argv[1:])
