#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""varnel-keyhash.exe under Wine: names beyond the ANSI code page, wildcards,
line ends and binary output.

    tool_names.py VARNEL_KEYHASH_EXE WINE_RUN_SCRIPT TEST_DATA_DIR

Key files with a Cyrillic and a CJK name are hashed (arguments reach the tool
as UTF-16, the files open through their UTF-16 names, and standard output
carries UTF-8 with LF line ends), given as a wildcard that only the tool
expands, checked with LF and with CR LF check files, written with -o to a
file of such a name, shown on a console, and written raw, unchanged.
"""

import hashlib
import pathlib
import shlex
import shutil
import subprocess
import sys
import tempfile

TOOL, WINE_RUN, DATA = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])

failures = []


def expect(what, got, wanted):
    if got != wanted:
        failures.append(f"{what}:\n  got    {got!r}\n  wanted {wanted!r}")


def expected_hash(name):
    for line in (DATA / "expected.txt").read_text().splitlines():
        fields = line.split()
        if fields[:2] == ["key", name]:
            return fields[2]
    sys.exit(f"no expected hash for {name}")


def run(folder, *args):
    return subprocess.run(["/bin/sh", WINE_RUN, TOOL, *args], cwd=folder,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=120)


with tempfile.TemporaryDirectory() as folder:
    cyrillic, cjk = "ключ.pem", "鍵.pem"
    shutil.copy(DATA / "keys" / "rsa2048.pem", pathlib.Path(folder) / cyrillic)
    shutil.copy(DATA / "keys" / "rsa2021.pem", pathlib.Path(folder) / cjk)
    sums = (f"{expected_hash('rsa2048.pem')}  {cyrillic}\n"
            f"{expected_hash('rsa2021.pem')}  {cjk}\n").encode()

    for args in ([cyrillic, cjk], ["*.pem"]):
        r = run(folder, *args)
        expect(f"exit status of {args}", r.returncode, 0)
        expect(f"output of {args}", r.stdout, sums)
        expect(f"errors of {args}", r.stderr, b"")

    # A pattern in a folder keeps the folder; one that matches nothing stays
    # as it is.
    (pathlib.Path(folder) / "sub").mkdir()
    shutil.copy(DATA / "keys" / "rsa2048.pem", pathlib.Path(folder) / "sub" / cyrillic)
    r = run(folder, "sub/*.pem", "nothing*.pem")
    expect("pattern in a folder", r.stdout, f"{expected_hash('rsa2048.pem')}  sub/{cyrillic}\n".encode())
    expect("pattern that matches nothing", (r.returncode, r.stderr.startswith(b"varnel-keyhash: nothing*.pem: ")),
           (1, True))

    ok = f"{cyrillic}: OK\n{cjk}: OK\n".encode()
    for line_end in (b"\n", b"\r\n"):
        check_file = pathlib.Path(folder) / "sums.txt"
        check_file.write_bytes(sums.replace(b"\n", line_end))
        r = run(folder, "--check", "sums.txt")
        expect(f"check with {line_end!r} line ends", (r.returncode, r.stdout, r.stderr), (0, ok, b""))

    r = run(folder, "-o", "вывод.sum", cyrillic, cjk)
    expect("exit status with -o", r.returncode, 0)
    written = pathlib.Path(folder) / "вывод.sum"
    expect("file written with -o", written.read_bytes() if written.exists() else None, sums)

    r = run(folder, "--raw", cyrillic)
    expect("raw key hash", r.stdout.hex().upper(), expected_hash("rsa2048.pem"))
    r = run(folder, "--block", "--raw", cjk)
    expect("raw block length", len(r.stdout), 276)
    expect("raw block's hash", hashlib.sha256(r.stdout).hexdigest()[:32].upper(),
           expected_hash("rsa2021.pem"))

    # On a console (Wine makes one for a terminal) the names go out as wide
    # characters, which Wine shows in the terminal's UTF-8.
    if shutil.which("script"):
        command = " ".join(shlex.quote(a) for a in ["/bin/sh", WINE_RUN, TOOL, cyrillic, cjk])
        r = subprocess.run(["script", "-qec", command, "/dev/null"], cwd=folder,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        for line in sums.decode().splitlines():
            expect(f"console line {line!r}", line.encode() in r.stdout, True)

    r = run(folder, "missing-ключ.pem")
    expect("failure for a missing file", (r.returncode, r.stdout, r.stderr),
           (1, b"", "varnel-keyhash: missing-ключ.pem: cannot be opened: No such file or directory\n".encode()))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("all cases passed")
