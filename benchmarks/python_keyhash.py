#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""The key hash of many key files with Python's cryptography package, for
comparison with the tool: prints the nanoseconds per key.

    python_keyhash.py [--print] FILE...

A file's form comes from its folder's name, as make_tool_inputs.py writes
them; --print writes "HASH  NAME" lines instead of the time.
"""

import hashlib
import sys
import time

from cryptography import x509
from cryptography.hazmat.primitives import serialization


def modulus(path, data):
    form = path.rsplit("/", 2)[-2]
    if form.startswith("certificate-"):
        load = x509.load_pem_x509_certificate if form.endswith("pem") else x509.load_der_x509_certificate
        return load(data).public_key().public_numbers().n
    if form.startswith("request-"):
        load = x509.load_pem_x509_csr if form.endswith("pem") else x509.load_der_x509_csr
        return load(data).public_key().public_numbers().n
    if form.startswith("private-"):
        load = serialization.load_pem_private_key if form.endswith("pem") else serialization.load_der_private_key
        return load(data, None).public_key().public_numbers().n
    load = serialization.load_pem_public_key if form.endswith("pem") else serialization.load_der_public_key
    return load(data).public_numbers().n


def key_hash(n):
    np = (1 << 2180) // n
    block = n.to_bytes((n.bit_length() + 7) // 8, "big").ljust(256, b"\0") + np.to_bytes(20, "big")
    return hashlib.sha256(block).digest()[:16].hex().upper()


def main(argv):
    printing = argv[:1] == ["--print"]
    files = argv[1:] if printing else argv
    start = time.perf_counter_ns()
    for path in files:
        with open(path, "rb") as f:
            text = key_hash(modulus(path, f.read()))
        if printing:
            print(f"{text}  {path}")
    elapsed = time.perf_counter_ns() - start
    if not printing:
        print(f"{elapsed / len(files):.0f}")


if __name__ == "__main__":
    main(sys.argv[1:])
