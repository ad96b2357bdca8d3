#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Hashes the public key of an RSA key held in a PKCS #11 token, as the man
# page shows: OpenSSL's PKCS #11 engine reads the public key out of a
# SoftHSM2 token made for this test, and varnel-keyhash reads it from the
# pipe.
#
#   tool-token.sh VARNEL_KEYHASH TEST_DATA_DIR
#
# Exits 77 (skipped) when SoftHSM2 or the engine is not installed
# (scripts/install-deps.sh token).
set -eu
# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/../../scripts/lib/common.sh"
tool=$1
data=$2

module=
for candidate in /usr/lib/softhsm/libsofthsm2.so /usr/lib/*/softhsm/libsofthsm2.so; do
    [ -f "$candidate" ] && module=$candidate && break
done
engine=
for candidate in /usr/lib/*/engines-3/pkcs11.so /usr/lib/*/engines-1.1/pkcs11.so; do
    [ -f "$candidate" ] && engine=$candidate && break
done
if [ -z "$module" ] || [ -z "$engine" ] || ! command -v softhsm2-util >/dev/null || ! command -v openssl >/dev/null; then
    echo "SoftHSM2 or OpenSSL's PKCS #11 engine is missing: skipped"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tokens"
printf 'directories.tokendir = %s/tokens\nobjectstore.backend = file\nlog.level = ERROR\n' "$work" \
    >"$work/softhsm2.conf"
export SOFTHSM2_CONF="$work/softhsm2.conf"

softhsm2-util --init-token --free --label varnel-test --pin 1234 --so-pin 12345678 >/dev/null
softhsm2-util --import "$data/keys/rsa2048-private.pem" --token varnel-test --label firmware \
    --id 01 --pin 1234 >/dev/null

expected=$(expected_hash rsa2048.pem "$data/expected.txt")

got=$(PKCS11_MODULE_PATH=$module \
      openssl pkey -engine pkcs11 -inform engine -pubin -pubout \
          -in 'pkcs11:token=varnel-test;object=firmware;type=public' 2>"$work/openssl.err" \
      | "$tool")
if [ "$got" != "$expected  -" ]; then
    echo "expected: $expected  -"
    echo "got:      $got"
    cat "$work/openssl.err"
    exit 1
fi
echo "token key hashed: $got"
