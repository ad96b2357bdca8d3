#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Checks libVarnel.dll as Windows sees it: its export table, its two
resources (version record and manifest) and the modules it imports.

    check_module.py DLL VERSION MANIFEST EXPORTS

VERSION is the project's version ("1.0.0.0"); MANIFEST the manifest file
that the resource must hold byte for byte; EXPORTS the version script
(libVarnel.map.in) whose global names are the exports, the one list of them.
Prints each mismatch and exits 1 when there is any.
"""

import re
import sys

import pefile


def global_names(script):
    """The names that the version script makes global, in its order."""
    names = []
    in_global = False
    with open(script, encoding="utf-8") as lines:
        for line in lines:
            word = line.strip().split(";")[0].strip()
            if word in ("global:", "local:"):
                in_global = word == "global:"
            elif in_global and re.fullmatch(r"_Z\w+", word):
                names.append(word)
    return names


# Modules the DLL needs: its own dependencies, the tool chain's run-time
# libraries and the system's.
REQUIRED_IMPORTS = {"qt5core.dll", "libcrypto-3.dll", "libtessik.dll"}
ALLOWED_IMPORTS = REQUIRED_IMPORTS | {
    "libstdc++-6.dll", "libgcc_s_dw2-1.dll", "libwinpthread-1.dll", "msvcrt.dll", "kernel32.dll"}

RT_VERSION = 16
RT_MANIFEST = 24
LANG_EN_US = 0x0409

problems = []


def expect(condition, message):
    if not condition:
        problems.append(message)


def check_header(pe):
    expect(pe.FILE_HEADER.Machine == 0x14C, "not a 32-bit x86 module")
    expect(pe.FILE_HEADER.Characteristics & 0x2000, "not a dynamic library")


def check_exports(pe, exports):
    table = pe.DIRECTORY_ENTRY_EXPORT
    expect(table.name == b"libVarnel.dll", f"export table names the module {table.name!r}")
    expect(table.struct.Base == 1, f"ordinal base is {table.struct.Base}")
    expect(table.struct.NumberOfFunctions == len(exports),
           f"{table.struct.NumberOfFunctions} exported addresses")
    names = [s.name.decode() if s.name else None for s in table.symbols]
    expect(None not in names, "an export has no name")
    expect(all(s.forwarder is None for s in table.symbols), "an export is forwarded")
    expect(sorted(n for n in names if n) == sorted(exports),
           f"exported names differ: {sorted(set(names) ^ set(exports), key=str)}")
    # Ordinals 1 to 9, in ascending byte order of the names.
    by_ordinal = [s.name for s in sorted(table.symbols, key=lambda s: s.ordinal)]
    expect([s.ordinal for s in sorted(table.symbols, key=lambda s: s.ordinal)] == list(range(1, 10)),
           "ordinals are not 1 to 9")
    expect(by_ordinal == sorted(n.encode() for n in exports), "ordinals do not follow the names' byte order")


def resources(pe):
    """(type, id, language) -> bytes of every resource."""
    found = {}
    for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for rid in rtype.directory.entries:
            for lang in rid.directory.entries:
                data = lang.data.struct
                found[(rtype.id, rid.id, lang.id)] = pe.get_data(data.OffsetToData, data.Size)
    return found


def text(value):
    return value.decode() if isinstance(value, bytes) else value


def check_version_record(pe, version):
    numbers = [int(n) for n in version.split(".")]
    fixed = pe.VS_FIXEDFILEINFO[0]
    packed = (numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3])
    expect((fixed.FileVersionMS, fixed.FileVersionLS) == packed, "file version in the fixed part")
    expect((fixed.ProductVersionMS, fixed.ProductVersionLS) == packed, "product version in the fixed part")
    expect(fixed.FileFlagsMask == 0x3F, f"file flags mask {fixed.FileFlagsMask:#x}")
    expect(fixed.FileFlags == 0, f"file flags {fixed.FileFlags:#x}")
    expect(fixed.FileOS == 4, f"file OS {fixed.FileOS:#x}")
    expect(fixed.FileType == 2, f"file type {fixed.FileType}")
    expect(fixed.FileSubtype == 0, f"file subtype {fixed.FileSubtype}")
    expect((fixed.FileDateMS, fixed.FileDateLS) == (0, 0), "file date")

    string_tables = []
    translations = []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            string_tables += info.StringTable
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                for key, value in var.entry.items():
                    translations.append((text(key), text(value)))
    expect(len(string_tables) == 1, f"{len(string_tables)} string tables")
    if string_tables:
        table = string_tables[0]
        expect(table.LangID.upper() == b"040904B0", f"string table key {table.LangID!r}")
        entries = [(k.decode(), v.decode()) for k, v in table.entries.items()]
        keys = [k for k, _ in entries]
        expect(keys == ["CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                        "LegalTrademarks1", "LegalTrademarks2", "OriginalFilename", "ProductName",
                        "ProductVersion"], f"string table keys {keys}")
        values = dict(entries)
        expect(values.get("FileDescription") == "", "FileDescription is not empty")
        expect(values.get("FileVersion") == version, "FileVersion")
        expect(values.get("ProductVersion") == version, "ProductVersion")
        expect(values.get("InternalName") == "Varnel", "InternalName")
        expect(values.get("OriginalFilename") == "libVarnel.dll", "OriginalFilename")
        expect(values.get("ProductName") == "Varnel " + version, "ProductName")
        for key in ("CompanyName", "LegalCopyright", "LegalTrademarks1", "LegalTrademarks2"):
            expect(values.get(key), f"{key} is empty")
    expect(translations == [("Translation", "0x0409 0x04b0")], f"translations {translations}")


def check_resources(pe, manifest_path):
    found = resources(pe)
    expect(sorted(found) == [(RT_VERSION, 1, LANG_EN_US), (RT_MANIFEST, 1, LANG_EN_US)],
           f"resources are {sorted(found)}")
    manifest = found.get((RT_MANIFEST, 1, LANG_EN_US), b"")
    with open(manifest_path, "rb") as f:
        expect(manifest == f.read(), "the manifest resource differs from the manifest file")
    expect(manifest.startswith(b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'),
           "manifest does not start with its XML declaration")
    expect(manifest.count(b"\n") == manifest.count(b"\r\n"), "manifest has line ends other than CR LF")
    manifest.decode("utf-8")


def check_imports(pe):
    imported = {entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT}
    expect(REQUIRED_IMPORTS <= imported, f"missing imports: {sorted(REQUIRED_IMPORTS - imported)}")
    expect(imported <= ALLOWED_IMPORTS, f"unexpected imports: {sorted(imported - ALLOWED_IMPORTS)}")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    dll, version, manifest, script = sys.argv[1:]
    exports = global_names(script)
    expect(len(exports) == 9, f"{script} makes {len(exports)} names global")
    pe = pefile.PE(dll)
    check_header(pe)
    check_exports(pe, exports)
    check_imports(pe)
    check_version_record(pe, version)
    check_resources(pe, manifest)
    for problem in problems:
        print(f"{dll}: {problem}")
    if problems:
        sys.exit(1)
    print(f"{dll}: export table, version record, manifest and imports as expected")


if __name__ == "__main__":
    main()
