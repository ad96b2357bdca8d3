#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Runs a host of varnel-c.dll under Wine and compares each line it prints
with what the independent computation (tests/data/expected.txt) expects.

    run_host.py --wine-run SCRIPT --host EXE --dll DLL --planted DLL --data DIR
                --functions N --version V [--loads] [--libvarnel DLL]

The host runs from a folder of its own, as an installed program does: beside
it only varnel-c.dll, when the host is linked against it (without --loads);
a host given --loads finds the DLL in the build folder by its full path and
every function by GetProcAddress. Its current folder holds a planted
libcrypto-3.dll that says so when it is loaded: the C DLL must work without
ever loading it. Every key file is hashed through the UTF-8 path, the UTF-16
path and the PEM text in memory, among them two with a Cyrillic and a CJK
name and three whose bytes hold CR LF lines or a Ctrl-Z before the key (read
as they are, never in text mode); each refusal input gives its status; each
source gives the key block (whose SHA-256 begins with the key hash).

With --libvarnel, the host then loads libVarnel.dll by its full path with its
folder on PATH, in a run of its own for each way: a plain LoadLibraryW takes
the planted libcrypto-3.dll of the current folder, LoadLibraryExW with the
search flags that docs/windows.md gives takes the one beside libVarnel.dll.

A plug-in host loads the DLL, reads its version and unloads it, 2,000 times
in a process of its own (libVarnel.dll: 100 times), and none of that may keep
a thread-local storage index.
"""

import argparse
import hashlib
import pathlib
import shutil
import subprocess
import sys
import tempfile

PLANTED = "the planted libcrypto-3.dll was loaded"

# Inputs that have no key hash, and the status each gives (varnel.h).
REFUSALS = [
    ("missing.pem", 2),                   # VARNEL_ERR_CANNOT_OPEN
    ("folder.pem", 3),                    # VARNEL_ERR_NOT_REGULAR_FILE
    ("NUL", 3),                           # a device name
    ("aux.pem", 3),                       # one with an extension
    ("big.pem", 4),                       # VARNEL_ERR_TOO_LARGE: 16 MiB and a byte
    ("keys/empty.pem", 5),                # VARNEL_ERR_NO_RSA_KEY
    ("keys/ec-p256.pem", 5),
    ("keys/rsa2048-pkcs1.pem", 5),
    ("keys/rsa2048-private.pem", 5),
    ("keys/rsa2048-cert.pem", 5),
    ("keys/rsa2048-encrypted-headers.pem", 6),  # VARNEL_ERR_ENCRYPTED
]
# rsa2048.pem with other bytes around its lines: each gives its hash.
BYTE_VARIANTS = {
    "crlf.pem": lambda pem: pem.replace(b"\n", b"\r\n"),
    "ctrl-z-before.pem": lambda pem: b"\x1a\n" + pem,
    "ctrl-z-crlf.pem": lambda pem: b"notes\x1a\r\n" + pem.replace(b"\n", b"\r\n"),
}
# Loads and unloads of a plug-in host. Each load of libVarnel.dll loads
# Qt5Core.dll again: fewer, which still show an index kept by each.
CYCLES = 2000
LIBVARNEL_CYCLES = 100
REFUSED = {"refused:np-too-large": "status 7", "refused:modulus-too-long": "status 8"}

parser = argparse.ArgumentParser()
for option in ("--wine-run", "--host", "--dll", "--planted", "--data", "--version", "--libvarnel"):
    parser.add_argument(option)
parser.add_argument("--functions", type=int, required=True)
parser.add_argument("--loads", action="store_true")
args = parser.parse_args()
data = pathlib.Path(args.data)


def windows(path):
    """The name Wine gives a Linux path: drive Z: is the root."""
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


def expected_results():
    """(key file, its hash or refusal) and (modulus hex, its hash or refusal)."""
    keys, moduli = [], []
    for line in (data / "expected.txt").read_text().splitlines():
        fields = line.split()
        if fields[:1] == ["key"]:
            source = data / "keys" / fields[1] if "/" not in fields[1] else data.parent.parent / fields[1]
            keys.append((source, REFUSED.get(fields[2], fields[2])))
        elif fields[:1] == ["modulus"]:
            digits = fields[1] if len(fields[1]) % 2 == 0 else "0" + fields[1]
            moduli.append((digits, REFUSED.get(fields[3], fields[3])))
    return keys, moduli


def block_of(key_hash):
    """A key block line is right when its SHA-256 begins with the key hash."""
    def check(line):
        try:
            block = bytes.fromhex(line)
        except ValueError:
            return False
        return len(block) == 276 and hashlib.sha256(block).hexdigest()[:32].upper() == key_hash
    return check


def script_and_expectations(folder, dll):
    """The host's commands, each with the line it must print (or a test of it)."""
    steps = []
    if args.loads:
        steps.append((f"load\t{windows(dll)}", "loaded"))
    steps += [
        ("bind", f"bound all {args.functions} functions of the header"),
        ("version", args.version),
        ("status-text\t99", "unknown status"),
        ("nulls", " ".join(["1"] * 20)),
        # The DLLs read no tokens: VARNEL_ERR_UNSUPPORTED.
        ("hash-pkcs11\tpkcs11:token=signing;object=firmware", "status 14"),
        ("block-pkcs11\tpkcs11:token=signing;object=firmware", "status 14"),
        # Threads that end after a call, each ending its OpenSSL state.
        ("threads\t16", " ".join(["5"] * 16)),
    ]
    keys, moduli = expected_results()
    rsa2048 = dict((p.name, h) for p, h in keys)["rsa2048.pem"]
    rsa2021 = dict((p.name, h) for p, h in keys)["rsa2021.pem"]
    named = [(folder / "ключ.pem", rsa2048), (folder / "鍵.pem", rsa2021)]
    # The file's bytes as they are: no text mode, in which a Ctrl-Z would
    # end the file before its key.
    as_bytes = [(folder / name, rsa2048) for name in BYTE_VARIANTS]
    for path, wanted in keys + named + as_bytes:
        for source in ("file", "file-w", "pem"):
            steps.append((f"hash-{source}\t{windows(path)}", wanted))
    for name, status in REFUSALS:
        path = windows(folder / name) if name != "NUL" else name
        for source in ("file", "file-w"):
            steps.append((f"hash-{source}\t{path}", f"status {status}"))
    # The UTF-8 path must be valid UTF-8 on Windows.
    steps.append((f"hash-file\t{windows(folder)}\\\udcff.pem", "status 2"))
    steps += [
        (f"hash-der\t{windows(data / 'keys' / 'rsa2048.der')}", rsa2048),
        (f"hash-der\t{windows(data / 'keys' / 'rsa2048-cert.der')}", "status 5"),
    ]
    for digits, wanted in moduli:
        steps.append((f"hash-modulus\t{digits}", wanted))
    key = windows(data / "keys" / "rsa2048.pem")
    for source, argument in (("file", key), ("file-w", key), ("pem", key),
                             ("der", windows(data / "keys" / "rsa2048.der")), ("modulus", moduli[0][0])):
        wanted = rsa2048 if source != "modulus" else moduli[0][1]
        steps.append((f"block-{source}\t{argument}", block_of(wanted)))
    steps.append(("module\tlibcrypto-3.dll", "absent"))
    if args.loads:
        # The DLL pinned itself when it was loaded: it stays loaded, and works on.
        steps += [
            ("unload", "unloaded"),
            ("module\tvarnel-c.dll", windows(dll)),
            (f"load\t{windows(dll)}", "loaded"),
            ("bind", f"bound all {args.functions} functions of the header"),
            (f"hash-file\t{key}", rsa2048),
        ]
    return steps


def libvarnel_runs(planted):
    """Runs that load libVarnel.dll by its full path, two with its folder on PATH:
    a plain LoadLibraryW, which takes the planted libcrypto-3.dll of the
    current folder (Wine loads libVarnel.dll against it, and so the planted
    DLL runs; Windows would refuse libVarnel.dll, as the planted DLL lacks
    its functions), and LoadLibraryExW with the search flags, which takes the
    one beside libVarnel.dll; and one that loads and unloads it again and
    again. Each is (steps, whether the planted DLL runs)."""
    bin_folder = pathlib.Path(args.libvarnel).parent
    prepend = (f"path-prepend\t{windows(bin_folder)}", "path set")
    plain = [prepend, (f"load\t{windows(args.libvarnel)}", "loaded"), ("module\tlibcrypto-3.dll", windows(planted))]
    safe = [prepend, (f"load-safe\t{windows(args.libvarnel)}", "loaded"),
            ("module\tlibcrypto-3.dll", windows(bin_folder / "libcrypto-3.dll"))]
    # libVarnel.dll is not pinned: each load sets it up and each unload ends
    # it and its imports again (libwinpthread-1.dll stays), and none of that
    # keeps a thread-local storage index.
    cycles = [(f"cycles\t{LIBVARNEL_CYCLES}\t{windows(args.libvarnel)}",
               f"{LIBVARNEL_CYCLES} cycles kept 0 TLS indexes"),
              ("module\tlibVarnel.dll", "absent")]
    return [(plain, True), (safe, False), (cycles, False)]


def cycle_run(dll):
    """A plug-in host that loads the DLL, reads its version and unloads it,
    again and again: it keeps no thread-local storage index, however often
    (the 32-bit GCC run-time inside allocates one at each set-up of the
    module and never frees it; a process has some 1,080). The DLL pins
    itself at its first load, so it is still loaded at the end."""
    return [(f"cycles\t{CYCLES}\t{windows(dll)}", f"{CYCLES} cycles kept 0 TLS indexes"),
            ("module\tvarnel-c.dll", windows(dll))], False


def run_host(host, cwd, steps, planted_runs):
    """Runs `host` on the script of `steps`; the problems found."""
    script = "".join(command + "\n" for command, _ in steps).encode("utf-8", "surrogateescape")
    run = subprocess.run(["/bin/sh", args.wine_run, str(host)], cwd=cwd, input=script,
                         capture_output=True, timeout=300)
    lines = run.stdout.decode("utf-8", "replace").replace("\r\n", "\n").splitlines()
    failures = []
    if run.returncode != 0:
        failures.append(f"exit status {run.returncode}; standard error: {run.stderr.decode(errors='replace')}")
    if (PLANTED in lines) != planted_runs:
        failures.append(PLANTED if not planted_runs else "the planted libcrypto-3.dll did not run")
    lines = [line for line in lines if line != PLANTED]
    for (command, wanted), line in zip(steps, lines + [None] * len(steps)):
        ok = line is not None and (wanted(line) if callable(wanted) else line == wanted)
        if not ok:
            shown = wanted if isinstance(wanted, str) else "(see run_host.py)"
            failures.append(f"{command!r}:\n  printed {line!r}\n  wanted  {shown!r}")
    if len(lines) > len(steps):
        failures.append(f"more lines than commands: {lines[len(steps):]}")
    return failures


def main():
    with tempfile.TemporaryDirectory() as top:
        top = pathlib.Path(top)
        app, cwd, inputs = top / "app", top / "cwd", top / "inputs"
        for folder in (app, cwd, inputs, inputs / "folder.pem"):
            folder.mkdir()
        host = app / pathlib.Path(args.host).name
        shutil.copy(args.host, host)
        if not args.loads:
            shutil.copy(args.dll, app / "varnel-c.dll")
        shutil.copy(args.planted, cwd / "libcrypto-3.dll")
        shutil.copytree(data / "keys", inputs / "keys")
        shutil.copy(data / "keys" / "rsa2048.pem", inputs / "ключ.pem")
        shutil.copy(data / "keys" / "rsa2021.pem", inputs / "鍵.pem")
        pem = (data / "keys" / "rsa2048.pem").read_bytes()
        for name, variant in BYTE_VARIANTS.items():
            (inputs / name).write_bytes(variant(pem))
        with open(inputs / "big.pem", "wb") as big:
            big.truncate(16 * 1024 * 1024 + 1)

        runs = [(script_and_expectations(inputs, args.dll), False)]
        if args.loads:
            runs.append(cycle_run(args.dll))
        if args.libvarnel:
            runs += libvarnel_runs(cwd / "libcrypto-3.dll")
        failures = []
        for steps, planted_runs in runs:
            failures += run_host(host, cwd, steps, planted_runs)

    name = pathlib.Path(args.host).name
    if failures:
        print(f"{name}:", *failures, sep="\n")
        sys.exit(1)
    print(f"{name}: {sum(len(steps) for steps, _ in runs)} commands in {len(runs)} runs, each as expected")


if __name__ == "__main__":
    main()
