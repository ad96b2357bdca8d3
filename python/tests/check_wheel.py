#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Checks a wheel of the varnel module (scripts/python-wheel.py makes them):
its name and tag, that it holds the module of this source tree and nothing
else, that its RECORD is right, and for a Windows wheel that its
varnel-c.dll is of the tag's machine and is the library that the module,
unpacked, finds beside itself.

    check_wheel.py WHEEL...

Prints one line per wheel; exits 1 with the faults found.
"""

import base64
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import zipfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The platform tag of a wheel, and the machine of the DLL it must carry (None: no DLL).
MACHINES = {"any": None, "win32": 0x14C, "win_amd64": 0x8664}
WINDOWS_FILES = ["varnel/varnel-c.dll", "varnel/LICENSE", "varnel/third-party/NOTICES.txt"]


def module_version():
    text = open(os.path.join(SOURCE, "python", "varnel", "_version.py"), encoding="utf-8").read()
    return re.search(r'^__version__ = "([^"]+)"$', text, re.M).group(1)


def module_files():
    folder = os.path.join(SOURCE, "python", "varnel")
    return sorted(f"varnel/{name}" for name in os.listdir(folder) if name.endswith(".py") or name == "py.typed")


def record_faults(archive, names):
    faults = []
    record = [line.split(",") for line in archive.read(next(n for n in names if n.endswith("/RECORD")))
              .decode("utf-8").splitlines()]
    recorded = {entry[0] for entry in record}
    if recorded != set(names):
        faults.append(f"RECORD lists {sorted(recorded ^ set(names))} otherwise than the wheel holds them")
    for name, digest, size in record:
        if name.endswith("/RECORD"):
            continue
        data = archive.read(name)
        expected = "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        if (digest, size) != (expected, str(len(data))):
            faults.append(f"RECORD has another hash or size for {name}")
    return faults


def machine_of(dll_bytes):
    import pefile  # python3-pefile, as the other checks of Windows modules use it
    return pefile.PE(data=dll_bytes, fast_load=True).FILE_HEADER.Machine


def found_beside(archive, platform):
    """Where the unpacked module looks for the library first, with no hint."""
    with tempfile.TemporaryDirectory() as folder:
        archive.extractall(folder)
        code = ("import sys; sys.path.insert(0, sys.argv[1]); import varnel._library as library; "
                "print(next(library.candidates(sys.argv[2])))")
        environment = {k: v for k, v in os.environ.items() if k != "VARNEL_C_LIBRARY"}
        ran = subprocess.run([sys.executable, "-c", code, folder, platform], capture_output=True, text=True,
                             env=dict(environment, PYTHONDONTWRITEBYTECODE="1"))
        first = ran.stdout.strip()
        return os.path.relpath(first, folder) if first.startswith(folder) else first or ran.stderr


def faults_of(wheel):
    version = module_version()
    name = os.path.basename(wheel)
    match = re.fullmatch(r"varnel-([0-9.]+)-py3-none-([a-z0-9_]+)\.whl", name)
    if not match or match.group(2) not in MACHINES:
        return [f"{name} is not named varnel-<version>-py3-none-<any|win32|win_amd64>.whl"]
    platform = match.group(2)
    faults = [] if match.group(1) == version else [f"{name} is not of the module's release {version}"]
    with zipfile.ZipFile(wheel) as archive:
        names = archive.namelist()
        info = f"varnel-{version}.dist-info/"
        expected = module_files() + (WINDOWS_FILES if MACHINES[platform] else []) + \
            [info + part for part in ("METADATA", "WHEEL", "top_level.txt", "RECORD")]
        package = [n for n in names if not n.startswith("varnel/third-party/") or n in WINDOWS_FILES]
        if sorted(package) != sorted(expected):
            faults.append(f"it holds {sorted(set(package) ^ set(expected))} otherwise than the module has them")
        if MACHINES[platform] is None and any(n.startswith("varnel/third-party/") for n in names):
            faults.append("a wheel without a DLL carries the DLL's notices")
        metadata = archive.read(info + "WHEEL").decode("utf-8") if info + "WHEEL" in names else ""
        if f"\nTag: py3-none-{platform}\n" not in metadata:
            faults.append(f"its WHEEL file has not the tag of its name:\n{metadata}")
        faults += record_faults(archive, names)
        if MACHINES[platform] is not None and "varnel/varnel-c.dll" in names:
            machine = machine_of(archive.read("varnel/varnel-c.dll"))
            if machine != MACHINES[platform]:
                faults.append(f"its varnel-c.dll is for machine {machine:#x}, not {MACHINES[platform]:#x} of {platform}")
            first = found_beside(archive, "win32")
            if first != os.path.join("varnel", "varnel-c.dll"):
                faults.append(f"the unpacked module looks for the library at {first} first, not beside itself")
    return faults


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    failed = False
    for wheel in sys.argv[1:]:
        faults = faults_of(wheel)
        for fault in faults:
            print(f"check_wheel: {os.path.basename(wheel)}: {fault}", file=sys.stderr)
        if not faults:
            print(f"{os.path.basename(wheel)}: as it should be")
        failed = failed or bool(faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
