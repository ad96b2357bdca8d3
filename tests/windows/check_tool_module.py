#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Checks varnel-keyhash.exe as Windows sees it: a program of its machine
that imports Windows system DLLs alone (libcrypto and the GCC run-time are
linked into it, so it runs from any folder), with a manifest that makes it
long-path aware and runs it as the invoker.

    check_tool_module.py EXE [MACHINE]

MACHINE is i686 or x86_64 (any, when left out). Prints each mismatch and
exits 1 when there is any. tests/windows/tool_names.py asks the same of the
program of each Windows build, the SDK archive's test of the programs in its
bin/ and bin64/.
"""

import os
import sys

import pefile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "c-dll"))
from check_c_module import IMPORTS, MACHINES  # noqa: E402 (after its folder is on the path)

# Those of varnel-c.dll (the static libcrypto and the MinGW run-time), and
# shell32 for the UTF-16 command line (CommandLineToArgvW).
TOOL_IMPORTS = IMPORTS | {"shell32.dll"}


def manifest_of(pe):
    resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in resources.entries if resources else []:
        if kind.id == 24:  # RT_MANIFEST
            entry = kind.directory.entries[0].directory.entries[0].data.struct
            return pe.get_data(entry.OffsetToData, entry.Size)
    return b""


def problems_of(exe, machine=None):
    """What is not as it should be, one sentence each."""
    pe = pefile.PE(exe)
    problems = []
    if machine and pe.FILE_HEADER.Machine != MACHINES[machine]:
        problems.append(f"machine {pe.FILE_HEADER.Machine:#x}, not {machine}")
    if pe.FILE_HEADER.Characteristics & 0x2000:
        problems.append("a dynamic library, not a program")
    manifest = manifest_of(pe)
    if b"<ws2:longPathAware>true</ws2:longPathAware>" not in manifest:
        problems.append("its manifest does not make it long-path aware")
    if b'level="asInvoker"' not in manifest:
        problems.append("its manifest does not run it as the invoker")
    imported = {entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
    if imported - TOOL_IMPORTS:
        problems.append(f"imports DLLs beside Windows' own: {sorted(imported - TOOL_IMPORTS)}")
    if getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", []):
        problems.append("delay-loaded imports")
    return problems


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    exe = sys.argv[1]
    problems = problems_of(exe, sys.argv[2] if len(sys.argv) == 3 else None)
    for problem in problems:
        print(f"{exe}: {problem}")
    if problems:
        sys.exit(1)
    print(f"{exe}: imports Windows system DLLs alone; long-path aware, as the invoker")


if __name__ == "__main__":
    main()
