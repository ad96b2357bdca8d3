#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Hashes the public key of an RSA key held in a PKCS #11 token by its
# pkcs11: URI, as the man page shows: a SoftHSM2 token made for this test
# with softhsm2-util, as a user makes one, found through the module that
# SoftHSM2 registers with p11-kit.
#
#   tool-token.sh VARNEL_KEYHASH TEST_DATA_DIR
#
# Exits 77 (skipped) when SoftHSM2 is not installed (scripts/install-deps.sh
# token).
set -eu
# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/../../scripts/lib/common.sh"
tool=$1
data=$2

if ! command -v softhsm2-util >/dev/null; then
    echo "SoftHSM2 is missing: skipped"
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
uri='pkcs11:token=varnel-test;object=firmware;type=public'
got=$("$tool" "$uri" 2>"$work/tool.err") || { cat "$work/tool.err"; fail "varnel-keyhash $uri failed"; }
[[ $got == "$expected  $uri" ]] || fail "varnel-keyhash $uri printed '$got', not '$expected  $uri'"
echo "token key hashed: $got"
