#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Writes the inputs of the key reader's tests into tests/data/reader/: the
# forms of the 2048-bit test key that the reader takes apart (certificate
# requests, a PKCS #12 file, OpenSSH forms), and crafted inputs that other
# readers get wrong. Made with the openssl and ssh-keygen command lines;
# the files are committed, so this runs only to make them again.
#
#   tests/data/make-reader-inputs.sh
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=scripts/lib/common.sh
source ../../scripts/lib/common.sh
keys=$PWD/keys
out=$PWD/reader
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

private=$keys/rsa2048-private.pem

# DER from an ASN.1 description (openssl asn1parse -genconf).
der() {
    local name=$1
    cat >"$work/$name.cnf"
    openssl asn1parse -genconf "$work/$name.cnf" -out "$out/$name" -noout
}

pem() {
    local label=$1 der=$2
    echo "-----BEGIN $label-----"
    base64 -w 64 "$der"
    echo "-----END $label-----"
}

# Certificate requests of the key.
openssl req -new -key "$private" -subj "/CN=varnel test" -out "$out/rsa2048-csr.pem"
openssl req -in "$out/rsa2048-csr.pem" -outform DER -out "$out/rsa2048-csr.der"

# A DER certificate whose subject holds the text of a PEM line.
openssl req -x509 -new -key "$private" -subj "/CN=-----BEGIN CERTIFICATE-----" -days 36500 \
    -outform DER -out "$out/cert-begin-in-subject.der"

# A certificate whose subject (and issuer) is a UTF8String that is not UTF-8
# (ff fe c0 af), as writers that copy bytes make it.
openssl req -x509 -new -key "$private" -subj "/CN=XXXX" -days 36500 -outform DER -out "$work/cn.der"
"$system_python" - "$work/cn.der" "$work/not-utf8.der" <<'PY'
import sys
with open(sys.argv[1], "rb") as f:
    der = f.read()
placeholder = b"\x0c\x04XXXX"
assert der.count(placeholder) == 2
with open(sys.argv[2], "wb") as f:
    f.write(der.replace(placeholder, b"\x0c\x04\xff\xfe\xc0\xaf"))
PY
pem CERTIFICATE "$work/not-utf8.der" >"$out/cert-subject-not-utf8.pem"

# SubjectPublicKeyInfos of chosen moduli: one whose bytes hold "-----BEGIN ",
# 2^2020 (2021 bits but no key hash) and 1.
for case in "begin-in-modulus.der 0xC3$(printf '5A%.0s' $(seq 1 100))2D2D2D2D2D424547494E20$(printf 'A5%.0s' $(seq 1 143))01" \
            "modulus-2020th-power-of-2.der 0x1$(printf '0%.0s' $(seq 1 505))" "modulus-1.der 1"; do
    read -r name n <<<"$case"
    der "$name" <<CNF
asn1=SEQUENCE:spki
[spki]
algorithm=SEQUENCE:rsa
key=BITWRAP,SEQUENCE:rsakey
[rsa]
oid=OID:rsaEncryption
parameters=NULL
[rsakey]
n=INTEGER:$n
e=INTEGER:65537
CNF
done
pem "PUBLIC KEY" "$out/modulus-2020th-power-of-2.der" >"$out/modulus-2020th-power-of-2.pem"
pem "PUBLIC KEY" "$out/modulus-1.der" >"$out/modulus-1.pem"
rm "$out/modulus-2020th-power-of-2.der" "$out/modulus-1.der"

# Two INTEGERs that are no RSA key: DH parameters (p, g = 2) and an ECDSA
# signature (r, s) whose s is not below r or is even.
if [[ ! -e "$out/dh-params.der" ]]; then
    openssl dhparam -outform DER -out "$out/dh-params.der" 2048 2>/dev/null
fi
while :; do
    echo varnel | openssl dgst -sha256 -sign "$keys/ec-p256-private.pem" -out "$work/sig.der"
    if ! openssl asn1parse -inform DER -in "$work/sig.der" | "$system_python" -c '
import sys
r, s = (int(l.split(":")[-1], 16) for l in sys.stdin if "INTEGER" in l)
sys.exit(0 if (s % 2 == 0 or s >= r) and r % 2 == 1 else 1)'; then
        continue
    fi
    cp "$work/sig.der" "$out/ecdsa-signature.der"
    break
done

# Blocks that are not keys and that PEM readers reject, each before the key.
public=$(cat "$keys/rsa2048.pem")
{
    echo "-----BEGIN PGP PUBLIC KEY BLOCK-----"
    echo "Comment: not a key of this tool"
    echo
    echo "mDMEZVarnRYJKwYBBAHaRw8BAQdAdGVzdCBibG9jayBmb3IgdGhlIGtleSByZWFk"
    echo "=c2Vz"
    echo "-----END PGP PUBLIC KEY BLOCK-----"
    echo "$public"
} >"$out/pgp-block-then-key.pem"
{
    sed '$d' "$keys/rsa2048-cert.pem"
    echo "-----END X509 CRL-----"
    echo "$public"
} >"$out/mismatched-end-then-key.pem"
{
    sed '$d' "$keys/rsa2048-cert.pem"
    echo "$public"
} >"$out/no-end-then-key.pem"

# A PUBLIC KEY block with encryption headers, which no pass phrase opens.
{
    echo "-----BEGIN PUBLIC KEY-----"
    echo "Proc-Type: 4,ENCRYPTED"
    echo "DEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF"
    echo
    sed '1d;$d' "$keys/rsa2048.pem"
    echo "-----END PUBLIC KEY-----"
} >"$out/encrypted-headers-public.pem"

# Forms that hold a key but are not read.
openssl pkcs12 -export -inkey "$private" -in "$keys/rsa2048-cert.pem" -passout pass:varnel \
    -out "$out/rsa2048.p12"
openssl ec -in "$keys/ec-p256-private.pem" -out "$out/ec-p256-sec1.pem" 2>/dev/null
openssl ec -in "$keys/ec-p256-private.pem" -outform DER -out "$out/ec-p256-sec1.der" 2>/dev/null
ssh-keygen -q -t rsa -b 2048 -N '' -C "varnel test" -f "$work/id_rsa"
cp "$work/id_rsa" "$out/openssh-private"
cp "$work/id_rsa.pub" "$out/openssh-public.pub"
ssh-keygen -e -f "$work/id_rsa.pub" >"$out/ssh2-public.pub"

# Certificate bundles: PKCS #7 of three certificates in order (the 2048-bit
# test key's, an EC key's, and one for the 2021-bit test key whose subject
# holds a character outside ASCII), in PEM, in DER, and in a block labelled
# CERTIFICATE as some tools write it.
openssl req -x509 -new -key "$keys/ec-p256-private.pem" -subj "/CN=ec test" -days 36500 -out "$work/ec-cert.pem"
openssl req -new -utf8 -key "$private" -subj "/O=Varnel Test/CN=Schlüssel 2021" -out "$work/rsa2021.csr"
openssl x509 -req -in "$work/rsa2021.csr" -CA "$keys/rsa2048-cert.pem" -CAkey "$private" \
    -force_pubkey "$keys/rsa2021.pem" -set_serial 2 -days 36500 -out "$work/rsa2021-cert.pem" 2>/dev/null
cat "$keys/rsa2048-cert.pem" "$work/ec-cert.pem" "$work/rsa2021-cert.pem" >"$work/chain.pem"
openssl crl2pkcs7 -nocrl -certfile "$work/chain.pem" -out "$out/certificates.p7b"
openssl crl2pkcs7 -nocrl -certfile "$work/chain.pem" -outform DER -out "$out/certificates-der.p7b"
pem CERTIFICATE "$out/certificates-der.p7b" >"$out/certificates-p7-as-certificate.pem"
# The same bundle in BER, with indefinite lengths: on the layers around the
# certificates, as streaming writers make them, and on every constructed
# element, the certificates' own included.
ber() {
    "$system_python" - "$@" <<'PY'
import sys

def header_end(b, i):
    j = i + 1
    if b[i] & 0x1F == 0x1F:
        while b[j] & 0x80:
            j += 1
        j += 1
    identifier_end = j
    length = b[j]
    j += 1
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(b[j:j + count], "big")
        j += count
    return identifier_end, j, length

def ber(b, depth):
    out = b""
    i = 0
    while i < len(b):
        identifier_end, content, length = header_end(b, i)
        if b[i] & 0x20 and depth > 0:
            out += b[i:identifier_end] + b"\x80" + ber(b[content:content + length], depth - 1) + b"\0\0"
        else:
            out += b[i:content + length]
        i = content + length
    return out

source, target, depth = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(source, "rb") as f:
    der = f.read()
with open(target, "wb") as f:
    f.write(ber(der, depth))
PY
}
ber "$out/certificates-der.p7b" "$out/certificates-ber.p7b" 4
ber "$out/certificates-der.p7b" "$out/certificates-ber-throughout.p7b" 100

# A PKCS #8 private key of the RSA-PSS algorithm.
openssl genpkey -algorithm RSA-PSS -pkeyopt rsa_keygen_bits:2048 -out "$out/rsa-pss-2048-private.pem" 2>/dev/null

# Zero bytes in the BEGIN and END lines after their last dash: a key file's
# line ends at its first zero byte, so the key is read.
{
    printf -- '-----BEGIN PUBLIC KEY-----\0 junk\n'
    sed '1d;$d' "$keys/rsa2048.pem"
    printf -- '-----END PUBLIC KEY-----\0 junk\n'
} >"$out/zero-bytes-after-the-dashes.pem"
