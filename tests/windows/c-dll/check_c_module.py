#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Checks varnel-c.dll as Windows sees it: the modules it imports (Windows
system DLLs alone: libcrypto and the GCC run-time are inside it), its
exports (exactly the functions of varnel.h, by their undecorated names) and
its version record.

    check_c_module.py DLL VERSION MACHINE HEADER

MACHINE is i686 or x86_64; HEADER is include/varnel.h. Prints each mismatch
and exits 1 when there is any.
"""

import re
import sys

import pefile

MACHINES = {"i686": 0x14C, "x86_64": 0x8664}

# What the static libcrypto of OpenSSL 3.0 and the MinGW run-time call:
# msvcrt (the C library), kernel32, advapi32 (CryptoAPI: the random seed and
# the built-in CAPI engine; the event log), crypt32 (the certificate store,
# for that engine), ws2_32 (sockets of the BIO layer) and user32 (the window
# station check and message box of its fatal-error output). Nothing else,
# on either architecture.
IMPORTS = {"kernel32.dll", "msvcrt.dll", "advapi32.dll", "crypt32.dll", "ws2_32.dll", "user32.dll"}

VERSION_STRINGS = {
    "CompanyName": "The libVarnel developers",
    "FileDescription": "Varnel key hash, C interface",
    "InternalName": "varnel-c",
    "OriginalFilename": "varnel-c.dll",
}

problems = []


def expect(condition, message):
    if not condition:
        problems.append(message)


def header_functions(header):
    """The names of the functions that the header declares."""
    with open(header, encoding="utf-8") as f:
        text = f.read()
    return sorted(re.findall(r"^VARNEL_C_API\b[^;]*?\bVARNEL_C_CALL\s+(varnel_\w+)\s*\(", text, re.M | re.S))


def check_exports(pe, functions):
    table = pe.DIRECTORY_ENTRY_EXPORT
    expect(table.name == b"varnel-c.dll", f"export table names the module {table.name!r}")
    names = [s.name.decode() if s.name else None for s in table.symbols]
    expect(None not in names, "an export has no name")
    expect(all(s.forwarder is None for s in table.symbols), "an export is forwarded")
    expect(sorted(n for n in names if n) == functions,
           f"exports differ from the header's functions: {sorted(set(names) ^ set(functions), key=str)}")


def check_imports(pe):
    imported = {entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT}
    expect(imported == IMPORTS, f"imports {sorted(imported)}, not {sorted(IMPORTS)}")
    delayed = getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])
    expect(not delayed, "delay-loaded imports")


def check_version_record(pe, version):
    numbers = [int(n) for n in version.split(".")]
    packed = (numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3])
    fixed = pe.VS_FIXEDFILEINFO[0]
    expect((fixed.FileVersionMS, fixed.FileVersionLS) == packed, "file version in the fixed part")
    expect((fixed.ProductVersionMS, fixed.ProductVersionLS) == packed, "product version in the fixed part")
    expect(fixed.FileType == 2, f"file type {fixed.FileType} (not a DLL)")
    values = {}
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                values.update((k.decode(), v.decode()) for k, v in table.entries.items())
    wanted = dict(VERSION_STRINGS, FileVersion=version, ProductVersion=version, ProductName=f"Varnel {version}")
    for key, value in wanted.items():
        expect(values.get(key) == value, f"{key} is {values.get(key)!r}, not {value!r}")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    dll, version, machine, header = sys.argv[1:]
    pe = pefile.PE(dll)
    expect(pe.FILE_HEADER.Machine == MACHINES[machine], f"machine {pe.FILE_HEADER.Machine:#x}, not {machine}")
    expect(pe.FILE_HEADER.Characteristics & 0x2000, "not a dynamic library")
    functions = header_functions(header)
    expect(len(functions) > 0, f"{header} declares no functions")
    check_exports(pe, functions)
    check_imports(pe)
    check_version_record(pe, version)
    for problem in problems:
        print(f"{dll}: {problem}")
    if problems:
        sys.exit(1)
    print(f"{dll}: imports {', '.join(sorted(IMPORTS))}; exports the {len(functions)} functions of the header;"
          f" version record of {version}")


if __name__ == "__main__":
    main()
