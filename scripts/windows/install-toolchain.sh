#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what the Windows cross builds need, from Debian's archive only: the
# MinGW-w64 tool chains for 32-bit (i686-w64-mingw32) and 64-bit
# (x86_64-w64-mingw32) Windows (posix thread model), clang and lld for test
# hosts built for the MSVC ABI, Wine for 32- and 64-bit programs to run the
# cross-built tests, Mono for a P/Invoke host on Linux, GoogleTest sources,
# and the tools that build OpenSSL and Qt from Debian's source packages
# (scripts/windows/build-deps.sh).
# Also enables deb-src for the archive the machine already uses, so that
# `apt-get source` works. Safe to run again: it only installs what is missing.
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/../lib/common.sh"

export DEBIAN_FRONTEND=noninteractive

# amd64 packages (host side).
PKGS=(
    g++-mingw-w64-i686-posix   # i686-w64-mingw32-g++-posix and the C compiler
    binutils-mingw-w64-i686    # i686-w64-mingw32-{ld,ar,windres,objdump,dlltool,strip,...}
    g++-mingw-w64-x86-64-posix # x86_64-w64-mingw32-g++-posix and the C compiler
    binutils-mingw-w64-x86-64  # x86_64-w64-mingw32-{ld,ar,windres,objdump,dlltool,strip,...}
    mingw-w64-x86-64-dev       # x86_64 headers and import libraries (also for lld-link)
    clang lld                  # clang --target=*-pc-windows-msvc and lld-link: MSVC-ABI hosts
    mono-mcs mono-runtime      # mcs and mono: a P/Invoke host of the Linux C library
    python3-pefile             # inspect PE imports of the built DLLs/EXEs
    python3-build python3-setuptools python3-wheel  # the SDK archive's Python wheels
    googletest                 # sources in /usr/src/googletest
    wine                       # /usr/bin/wine launcher
    wine64                     # /usr/lib/wine/wine64: 64-bit Windows programs
    dpkg-dev                   # apt-get source / dpkg-source -x
    patch xz-utils             # unpacking and patching the source packages
    perl make g++ python3      # OpenSSL Configure, Qt configure and host tools
    pkg-config                 # the SDK archive's .pc files, as a host build uses them
    cmake
)
# i386 packages: Wine for 32-bit Windows programs.
PKGS_I386=(wine32:i386)

SRC_LIST_DEB822=/etc/apt/sources.list.d/varnel-deb-src.sources
SRC_LIST_ONELINE=/etc/apt/sources.list.d/varnel-deb-src.list

missing=()
for p in "${PKGS[@]}" "${PKGS_I386[@]}"; do
    package_installed "$p" || missing+=("$p")
done
need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1

have_sources() {
    local src showsrc
    for src in openssl qtbase-opensource-src; do
        showsrc="$(apt-cache showsrc --only-source "$src" 2>/dev/null || true)"
        [[ "$showsrc" == *$'\nVersion: '* ]] || return 1
    done
}

if [[ "$(id -u)" -ne 0 ]]; then
    if ((${#missing[@]} == 0 && need_i386 == 0)) && have_sources; then
        say "all packages and source packages present"
        exit 0
    fi
    {
        say "not root and something is missing; run this script as root"
        echo "(sudo $0), or as root:"
        ((need_i386)) && echo "  dpkg --add-architecture i386"
        have_sources || echo "  (add deb-src entries for your Debian archive, as this script does)"
        echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
    } >&2
    exit 1
fi

codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
[[ -n "$codename" ]] || fail "cannot tell the Debian release codename from /etc/os-release"

# Write deb-src entries mirroring the machine's own Debian "deb" entries (only
# suites of this release, e.g. bookworm, bookworm-updates, bookworm-security;
# third-party repositories are left alone). Sets DEB_SRC_CHANGED=1 when a file
# was (re)written.
DEB_SRC_CHANGED=0
write_deb_src() {
    local tmp
    shopt -s nullglob
    local deb822=()
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ "$f" == "$SRC_LIST_DEB822" ]] || deb822+=("$f")
    done
    local oneline=()
    [[ -f /etc/apt/sources.list ]] && oneline+=(/etc/apt/sources.list)
    for f in /etc/apt/sources.list.d/*.list; do
        [[ "$f" == "$SRC_LIST_ONELINE" ]] || oneline+=("$f")
    done
    shopt -u nullglob

    tmp="$(mktemp)"
    if ((${#deb822[@]})); then
        # One stanza per blank-line separated paragraph; keep URIs, Suites of this
        # release, Components and Signed-By. Skip disabled stanzas (Enabled: no).
        awk -v cn="$codename" '
            function flush(   n, i, s, out) {
                if (types ~ /(^| )deb( |$)/ && uris != "" && enabled != "no") {
                    n = split(suites, s, " "); out = ""
                    for (i = 1; i <= n; i++)
                        if (s[i] == cn || index(s[i], cn "-") == 1) out = out (out == "" ? "" : " ") s[i]
                    if (out != "") {
                        printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", uris, out, comps
                        if (signed != "") printf "Signed-By: %s\n", signed
                        printf "\n"
                    }
                }
                types = uris = suites = comps = signed = enabled = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            {
                key = tolower($1); sub(/:$/, "", key); val = $0; sub(/^[^:]*:[ \t]*/, "", val)
                if (key == "types") types = val
                else if (key == "uris") uris = val
                else if (key == "suites") suites = val
                else if (key == "components") comps = val
                else if (key == "signed-by") signed = val
                else if (key == "enabled") enabled = tolower(val)
            }
            END { flush() }
        ' "${deb822[@]}" >"$tmp"
    fi
    if [[ -s "$tmp" ]]; then
        if ! cmp -s "$tmp" "$SRC_LIST_DEB822" 2>/dev/null; then
            install -m 0644 "$tmp" "$SRC_LIST_DEB822"; DEB_SRC_CHANGED=1
        fi
    fi

    : >"$tmp"
    if ((${#oneline[@]})); then
        # "deb [options] URI suite components..." -> "deb-src ..." for this release.
        awk -v cn="$codename" '
            $1 == "deb" {
                i = 2; opts = ""
                if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) { opts = opts $i " "; i++ } opts = opts $i " "; i++ }
                suite = $(i + 1)
                if (suite == cn || index(suite, cn "-") == 1) {
                    line = "deb-src " opts
                    for (j = i; j <= NF; j++) line = line $j (j < NF ? " " : "")
                    print line
                }
            }
        ' "${oneline[@]}" | sort -u >"$tmp"
    fi
    if [[ -s "$tmp" ]]; then
        if ! cmp -s "$tmp" "$SRC_LIST_ONELINE" 2>/dev/null; then
            install -m 0644 "$tmp" "$SRC_LIST_ONELINE"; DEB_SRC_CHANGED=1
        fi
    fi
    rm -f "$tmp"
    [[ -f "$SRC_LIST_DEB822" || -f "$SRC_LIST_ONELINE" ]] ||
        fail "found no Debian '$codename' deb entry to derive a deb-src entry from"
}

need_update=0
if ((need_i386)); then
    say "dpkg --add-architecture i386"
    dpkg --add-architecture i386
    need_update=1
fi
write_deb_src
if ((DEB_SRC_CHANGED)); then
    say "wrote deb-src entries"
    need_update=1
fi
# Source indices missing (e.g. lists cleaned): fetch them.
compgen -G '/var/lib/apt/lists/*_source_Sources*' >/dev/null || need_update=1
((${#missing[@]})) && need_update=1

if ((need_update)); then
    say "apt-get update"
    apt-get update
fi
if ((${#missing[@]})); then
    say "installing: ${missing[*]}"
    apt-get install -y --no-install-recommends "${missing[@]}" ||
        fail "apt-get could not install: ${missing[*]}"
fi

# Check that what the build relies on is really there.
for triple in i686-w64-mingw32 x86_64-w64-mingw32; do
    for tool in gcc-posix g++-posix windres objdump dlltool strip; do
        command -v "$triple-$tool" >/dev/null || fail "'$triple-$tool' not found after install"
    done
done
for tool in clang lld-link mcs mono pkg-config dpkg-source perl make cmake; do
    command -v "$tool" >/dev/null || fail "'$tool' not found after install"
done
[[ -x /usr/lib/wine/wine || -x /usr/bin/wine ]] || fail "no wine binary (wine32:i386)"
[[ -x /usr/lib/wine/wine64 ]] || fail "no 64-bit wine binary /usr/lib/wine/wine64 (wine64)"
[[ -f /usr/src/googletest/CMakeLists.txt ]] || fail "/usr/src/googletest missing (package googletest)"
"$system_python" -c 'import pefile, build, setuptools, wheel' ||
    fail "python3 modules missing (python3-pefile, python3-build, python3-setuptools, python3-wheel)"
# The MSVC-ABI hosts: clang compiles for both Windows targets, and lld-link
# links against MinGW's import libraries of both architectures.
check_dir="$(mktemp -d)"
trap 'rm -rf "$check_dir"' EXIT
for arch in i686 x86_64; do
    printf 'int varnel_probe(void) { return 0; }\n' >"$check_dir/probe.c"
    clang --target="$arch-pc-windows-msvc" -ffreestanding -c "$check_dir/probe.c" -o "$check_dir/probe-$arch.obj" ||
        fail "clang cannot compile for $arch-pc-windows-msvc"
    [[ -f "$("$arch-w64-mingw32-gcc-posix" -print-file-name=libkernel32.a)" ]] ||
        fail "no $arch libkernel32.a (mingw-w64-${arch//_/-}-dev)"
done
# Mono: mcs finds its class library, and mono runs what it compiled.
printf 'class Probe { static int Main() { return 0; } }\n' >"$check_dir/probe.cs"
mcs -nologo -out:"$check_dir/probe.exe" "$check_dir/probe.cs" >/dev/null ||
    fail "mcs cannot compile a C# program (mono-mcs, mono-runtime)"
mono "$check_dir/probe.exe" || fail "mono cannot run a program compiled by mcs (mono-runtime)"
have_sources ||
    fail "source packages openssl/qtbase-opensource-src not available from the configured deb-src entries"
say "OK"
