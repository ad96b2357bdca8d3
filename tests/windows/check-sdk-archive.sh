#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
#
# Uses the Windows SDK archive as a developer would, with nothing of the
# build that made it, in the steps of docs/releases.md: unpacks it, checks
# its SHA256SUMS, its name (it names each architecture it serves), what it
# holds (stripped modules, pages whose links lead somewhere and that name
# only commands that Debian puts on PATH, notices that name the libcrypto in
# it), builds the consumer hosts against the unpacked folder alone in each
# documented way (the archive's tool-chain file with CMAKE_PREFIX_PATH; a
# tool-chain file as users write them with Varnel_DIR; pkg-config), and runs
# them and varnel-keyhash.exe under Wine from the archive's bin/ folder, where
# the DLLs come only from the archive. The C interface likewise: varnel-c.dll
# of bin/ and bin64/ as module files; C hosts built against the archive's
# header and import libraries (for the MSVC ABI with clang and lld-link, and
# with MinGW's gcc), and a CMake project that takes the C library in by
# find_package(Varnel 1.0 REQUIRED COMPONENTS C), for 32- and for 64-bit
# Windows in both documented ways; run from bin/ and from bin64/, the 64-bit
# ones in a 64-bit prefix of their own, WINEPREFIX64, with the same WINE.
# The tool likewise: varnel-keyhash.exe of bin/ and bin64/ as program files
# (their machine, imports and manifest), run from their folders.
#
#   check-sdk-archive.sh ARCHIVE SOURCE_DIR WORK_DIR WINE WINESERVER WINEPREFIX WINEPREFIX64
#
# (Python: VARNEL_SYSTEM_PYTHON, as the build looked it up.)
set -euo pipefail
archive=$1 source=$2 work=$3 wine=$4 wineserver=$5 wineprefix64=$7
# shellcheck source=scripts/lib/common.sh
source "$source/scripts/lib/common.sh"
# shellcheck source=scripts/lib/wine.sh
source "$source/scripts/lib/wine.sh"
varnel_wine_environment "$6"
unset WINEPATH PKG_CONFIG_PATH PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR
key=examples/example-public-key.pem
consumers=$source/tests/consumers
expected_hash=$(expected_hash "$key" "$source/tests/data/expected.txt")

# The archive is made by the build (target win32_archive), not here: a build
# now would relink the DLLs under the tests that run meanwhile.
build=$(dirname "$archive")
name=$(basename "$archive" .zip)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -f $archive ]] ||
    fail "no $name.zip in $build: build the target win32_archive first (cmake --build $build --target all win32_archive)"
for made in "$build/bin/libVarnel.dll" "$build/bin/libTessik.dll" "$build/bin/varnel-keyhash.exe"; do
    [[ ! $made -nt $archive ]] ||
        fail "$name.zip is older than $made: build the target win32_archive again"
done
(cd "$build" && sha256sum --quiet -c SHA256SUMS) || fail "$name.zip does not match its SHA256SUMS"

rm -rf "$work"
mkdir -p "$work"
"$system_python" -m zipfile -e "$build/$name.zip" "$work"
sdk=$work/$name
doc=share/doc/Varnel
for file in bin/libVarnel.dll bin/libTessik.dll bin/varnel-keyhash.exe \
            bin/Qt5Core.dll bin/libcrypto-3.dll bin/libstdc++-6.dll bin/libgcc_s_dw2-1.dll \
            bin/libwinpthread-1.dll lib/libVarnel.dll.a lib/libTessik.dll.a \
            lib/cmake/Varnel/VarnelConfig.cmake include/Varnel/KeyHashHelper.h \
            lib/pkgconfig/varnel.pc lib/pkgconfig/Qt5Core.pc lib/pkgconfig/libcrypto.pc \
            toolchain/i686-w64-mingw32.cmake toolchain/x86_64-w64-mingw32.cmake \
            $doc/README.md $doc/LICENSE $doc/docs/windows.md $doc/docs/tool.md $doc/docs/releases.md \
            $doc/third-party/NOTICES.txt $doc/third-party/qtbase/LGPL-3 \
            $doc/third-party/openssl/Apache-2.0 $doc/third-party/gcc-runtime/copyright \
            $doc/third-party/winpthreads/copyright \
            bin/varnel-c.dll bin64/varnel-c.dll bin64/varnel-keyhash.exe include/varnel.h \
            lib/libvarnel-c.dll.a lib/varnel-c.lib lib64/libvarnel-c.dll.a lib64/varnel-c.lib \
            lib64/cmake/Varnel/VarnelConfig.cmake lib64/cmake/Varnel/VarnelCTargets.cmake \
            lib64/pkgconfig/varnel-c.pc share/varnel-c/VarnelNative.cs; do
    [[ -f $sdk/$file ]] || fail "$name.zip holds no $file"
done
for page in "$source"/docs/*.md; do
    [[ -f $sdk/$doc/docs/${page##*/} ]] || fail "$name.zip holds no docs/${page##*/}"
done

# Named for what it holds: each architecture with modules in it.
for arch in bin:x86 bin64:x64; do
    if compgen -G "$sdk/${arch%%:*}/*.dll" >/dev/null && [[ $name != *-${arch#*:}* ]]; then
        fail "$name.zip holds ${arch%%:*}/, but its name does not say ${arch#*:}"
    fi
done

# Every module in bin/ and bin64/ without debug sections.
for module in "$sdk"/bin/*.dll "$sdk"/bin/*.exe "$sdk"/bin64/*.dll "$sdk"/bin64/*.exe; do
    [[ $module == "$sdk"/bin64/* ]] && objdump=x86_64-w64-mingw32-objdump || objdump=i686-w64-mingw32-objdump
    sections=$($objdump -h "$module") || fail "objdump cannot read ${module#"$sdk"/}"
    if grep -q ' \.debug' <<<"$sections"; then
        fail "${module#"$sdk"/} carries debug sections"
    fi
done

# Stripped, the shipped libVarnel.dll keeps its exports, version record,
# manifest and imports.
"$system_python" "$source/tests/windows/check_module.py" "$sdk/bin/libVarnel.dll" "$version" \
    "$source/src/libvarnel/VarnelLib.manifest" "$source/src/libvarnel/libVarnel.map.in" >/dev/null ||
    fail "the archive's libVarnel.dll is not the module it should be"
# And each varnel-c.dll its imports (system DLLs alone), exports and version record.
for machine in i686:bin x86_64:bin64; do
    "$system_python" "$source/tests/windows/c-dll/check_c_module.py" "$sdk/${machine#*:}/varnel-c.dll" "$version" \
        "${machine%%:*}" "$sdk/include/varnel.h" || fail "the archive's ${machine#*:}/varnel-c.dll is not the module it should be"
    "$system_python" "$source/tests/windows/check_tool_module.py" "$sdk/${machine#*:}/varnel-keyhash.exe" \
        "${machine%%:*}" || fail "the archive's ${machine#*:}/varnel-keyhash.exe is not the program it should be"
done

# The Python wheels: the module with the archive's DLL of the tag's machine
# beside it, where the module finds it.
wheels=("$sdk/python/varnel-$version-py3-none-win32.whl" "$sdk/python/varnel-$version-py3-none-win_amd64.whl")
"$system_python" "$source/python/tests/check_wheel.py" "${wheels[@]}" ||
    fail "the archive's Python wheels are not as they should be"
for wheel in "${wheels[0]}:bin" "${wheels[1]}:bin64"; do
    "$system_python" -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("varnel/varnel-c.dll"))' \
        "${wheel%:*}" | cmp -s - "$sdk/${wheel##*:}/varnel-c.dll" ||
        fail "${wheel%:*} carries another varnel-c.dll than the archive's ${wheel##*:}/"
done

# Every relative link of the shipped pages leads to a file in the archive.
while IFS= read -r -d '' page; do
    while IFS= read -r target; do
        target=${target%%#*}
        [[ -z $target || $target =~ ^[a-z]+: ]] && continue
        [[ -e $(dirname "$page")/$target ]] || fail "${page#"$sdk"/} links to $target, which the archive does not hold"
    done < <(grep -o '\]([^)]*)' "$page" | sed 's/^\](//; s/)$//')
done < <(find "$sdk/$doc" -name '*.md' -print0)

# The pages tell to run Windows programs with `wine`, which runs both
# architectures: Debian does not put wine64 on PATH.
if grep -nE '(with|under) `wine64`|`wine64` runs|^ *wine64 ' "$sdk/$doc/README.md" "$sdk/$doc"/docs/*.md; then
    fail "the shipped pages tell to run wine64, which Debian 12 does not put on PATH: \`wine\` runs both"
fi

# The notices name what is in the archive: the OpenSSL version that the DLL
# reports of itself.
notices=$sdk/$doc/third-party/NOTICES.txt
if grep -q '@[A-Z_]*@' "$notices"; then
    fail "NOTICES.txt names a version that was not filled in"
fi
openssl_version=$(awk '/source package openssl$/ { getline; print $2; exit }' "$notices")
openssl_upstream=$(sed 's/^[0-9]*://; s/-[^-]*$//' <<<"$openssl_version")
[[ $openssl_upstream =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "NOTICES.txt names no OpenSSL version ('$openssl_version')"
grep -aq "OpenSSL $openssl_upstream " "$sdk/bin/libcrypto-3.dll" ||
    fail "NOTICES.txt names OpenSSL $openssl_version, but bin/libcrypto-3.dll is another version"

# The hosts, built the documented ways.
host_build() { # PROJECT FOLDER CMAKE-ARGUMENTS...
    local project=$1 folder=$2 log=$work/$2.log
    shift 2
    if ! { cmake -S "$project" -B "$work/$folder" "$@" >"$log" 2>&1 &&
        cmake --build "$work/$folder" >>"$log" 2>&1; }; then
        cat "$log"
        fail "the host project does not build against the archive ($folder)"
    fi
}
# ways of building: the archive's tool-chain file with CMAKE_PREFIX_PATH, or
# one's own with Varnel_DIR, for the architecture (i686 or x86_64) given.
with_sdk_toolchain() { echo "-DCMAKE_TOOLCHAIN_FILE=$sdk/toolchain/$1-w64-mingw32.cmake" "-DCMAKE_PREFIX_PATH=$sdk"; }
with_own_toolchain() {
    echo "-DCMAKE_TOOLCHAIN_FILE=$source/tests/windows/sdk-host-toolchain.cmake" \
        "-DHOST_MINGW_TRIPLE=$1-w64-mingw32" "-DVarnel_DIR=$sdk/lib/cmake/Varnel"
}
# shellcheck disable=SC2046 # the options are words without spaces
host_build "$consumers/cmake" with-sdk-toolchain $(with_sdk_toolchain i686)
# shellcheck disable=SC2046
host_build "$consumers/cmake" with-own-toolchain $(with_own_toolchain i686)
cp "$work/with-sdk-toolchain/keyhash-host.exe" "$sdk/bin/keyhash-host.exe"
cp "$work/with-sdk-toolchain/key-object-host.exe" "$sdk/bin/key-object-host.exe"
cp "$work/with-own-toolchain/keyhash-host.exe" "$sdk/bin/keyhash-host-own-toolchain.exe"
(
    export PKG_CONFIG_LIBDIR="$sdk/lib/pkgconfig"
    # shellcheck disable=SC2046 # the flags are words
    i686-w64-mingw32-g++-posix "$consumers/keyhash-host.cpp" $(pkg-config --cflags --libs varnel) \
        -o "$sdk/bin/keyhash-host-pkg-config.exe"
) >"$work/pkg-config.log" 2>&1 || { cat "$work/pkg-config.log"; fail "the pkg-config host does not build against the archive"; }
# The C hosts, each against the archive's header and one import library.
c_hosts=$source/tests/windows/c-dll
functions=$(grep -c '^VARNEL_C_API ' "$sdk/include/varnel.h")
c_host_build() { # MACHINE PROGRAM: PROGRAM in bin/ (i686) or bin64/ (x86_64)
    local machine=$1 program=$2 triple=$1-w64-mingw32 bin=bin lib=lib flags
    [[ $machine == x86_64 ]] && bin=bin64 lib=lib64
    flags=(-std=c99 -O2 -Wall -Wextra -Werror -DVARNEL_HEADER_FUNCTION_COUNT="$functions" -I"$sdk/include")
    case $program in
        c-host-mingw.exe)
            "$triple-gcc" "${flags[@]}" "$c_hosts"/{Host.c,ImportedApi.c,MingwEntry.c} -L"$sdk/$lib" -lvarnel-c \
                -o "$sdk/$bin/$program" ;;
        c-host-msvc.exe)
            local object objects=() options=()
            [[ $machine == i686 ]] && options=(/safeseh:no)
            for object in Host ImportedApi MsvcEntry; do
                clang --target="$machine-pc-windows-msvc" -ffreestanding -fno-stack-protector "${flags[@]}" \
                    -c "$c_hosts/$object.c" -o "$work/$machine-$object.obj"
                objects+=("$work/$machine-$object.obj")
            done
            lld-link /nologo /subsystem:console /entry:mainCRTStartup /nodefaultlib \
                "${options[@]}" "${objects[@]}" "$sdk/$lib/varnel-c.lib" \
                "$("$triple-gcc" -print-file-name=libkernel32.a)" /out:"$sdk/$bin/$program" ;;
    esac
}
for machine in i686 x86_64; do
    for program in c-host-msvc.exe c-host-mingw.exe; do
        c_host_build "$machine" "$program" >"$work/$machine-$program.log" 2>&1 ||
            { cat "$work/$machine-$program.log"; fail "the C host $program ($machine) does not build against the archive"; }
    done
done
# The C project of find_package(Varnel 1.0 REQUIRED COMPONENTS C), for either
# architecture in both ways.
for machine in i686 x86_64; do
    bin=bin
    [[ $machine == x86_64 ]] && bin=bin64
    for way in with_sdk_toolchain with_own_toolchain; do
        # shellcheck disable=SC2046
        host_build "$consumers/c-interface/cmake" "c-$machine-$way" $("$way" "$machine")
        cp "$work/c-$machine-$way/host.exe" "$sdk/$bin/c-cmake-host-$way.exe"
    done
done
# A key object of the archive's libcrypto-3.dll, handed to varnel-c.dll.
i686-w64-mingw32-gcc -std=c99 -Wall -Wextra -Werror -I"$sdk/include" "$c_hosts/PkeyHost.c" \
    -L"$sdk/lib" -lvarnel-c -lcrypto -o "$sdk/bin/c-host-pkey.exe" >"$work/pkey.log" 2>&1 ||
    { cat "$work/pkey.log"; fail "the key object host does not build against the archive"; }
cp "$source/$key" "$work/key.pem"

# The session runs before the programs whose output is read, as in the build.
varnel_wine_session "$wine" "$wineserver"

cd "$sdk/bin"
# program | what it must print, its lines parted by ";"
while IFS='|' read -r program expected; do
    expected=${expected//;/$'\n'}
    got=$("$wine" "$program" ../../key.pem </dev/null | tr -d '\r') || fail "$program failed: $got"
    [[ $got == "$expected" ]] || fail "$program printed '$got', not '$expected'"
    echo "$program, from the archive's bin/: $expected_hash"
done <<EOF
keyhash-host.exe|$expected_hash;libVarnel $version
keyhash-host-own-toolchain.exe|$expected_hash;libVarnel $version
keyhash-host-pkg-config.exe|$expected_hash;libVarnel $version
key-object-host.exe|$expected_hash
varnel-keyhash.exe|$expected_hash  ../../key.pem
EOF

# The C hosts from bin/ and, in a 64-bit Wine prefix, from bin64/.
got=$("$wine" c-host-pkey.exe ../../key.pem </dev/null | tr -d '\r') || fail "c-host-pkey.exe failed: $got"
[[ $got == "$expected_hash" ]] || fail "c-host-pkey.exe printed '$got', not '$expected_hash'"
echo "c-host-pkey.exe, from the archive's bin/: $expected_hash"
c_script=$(printf 'bind\nversion\nhash-file\t..\\..\\key.pem\nhash-file-w\t..\\..\\key.pem\n')
c_expected=$(printf 'bound all %s functions of the header\n%s\n%s\n%s' "$functions" "$version" "$expected_hash" "$expected_hash")
for program in c-host-msvc.exe c-host-mingw.exe; do
    got=$("$wine" "$program" <<<"$c_script" | tr -d '\r') || fail "$program failed: $got"
    [[ $got == "$c_expected" ]] || fail "$program printed '$got', not '$c_expected'"
    echo "$program, from the archive's bin/: $expected_hash"
done
# The hosts of the C project print what tests/consumers/c-interface/host.c
# prints for one key file.
cmake_expected=$(printf 'libvarnel-c %s\nnull 1\nempty-modulus 7\nunknown-status unknown status\nfile 1 %s\npem 1 %s' \
    "$version" "$expected_hash" "$expected_hash")
run_cmake_hosts() { # ARCHITECTURE-NAME
    local program got
    for program in c-cmake-host-with_sdk_toolchain.exe c-cmake-host-with_own_toolchain.exe; do
        got=$("$wine" "$program" ../../key.pem </dev/null | tr -d '\r') || fail "$program ($1) failed: $got"
        [[ $got == "$cmake_expected" ]] || fail "$program ($1) printed '$got', not '$cmake_expected'"
        echo "$program, find_package(Varnel 1.0 REQUIRED COMPONENTS C) from the archive ($1): $expected_hash"
    done
}
run_cmake_hosts x86
cd "$sdk/bin64"
varnel_wine_environment "$wineprefix64"
varnel_wine_session "$wine" "$wineserver"
for program in c-host-msvc.exe c-host-mingw.exe; do
    got=$("$wine" "$program" <<<"$c_script" | tr -d '\r') || fail "$program (x86_64) failed: $got"
    [[ $got == "$c_expected" ]] || fail "$program (x86_64) printed '$got', not '$c_expected'"
    echo "$program, from the archive's bin64/: $expected_hash"
done
got=$("$wine" varnel-keyhash.exe ../../key.pem </dev/null | tr -d '\r') || fail "varnel-keyhash.exe (x86_64) failed: $got"
[[ $got == "$expected_hash  ../../key.pem" ]] || fail "varnel-keyhash.exe (x86_64) printed '$got', not '$expected_hash  ../../key.pem'"
echo "varnel-keyhash.exe, from the archive's bin64/: $expected_hash"
run_cmake_hosts x64
