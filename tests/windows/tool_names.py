#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""varnel-keyhash.exe under Wine: names beyond the ANSI code page, wildcards,
line ends, binary output, and the Windows sides of arguments, names, -o and
the suggested commands.

    tool_names.py VARNEL_KEYHASH_EXE WINE_RUN_SCRIPT TEST_DATA_DIR

Key files with a Cyrillic and a CJK name are hashed (arguments reach the tool
as UTF-16, the files open through their UTF-16 names, and standard output
carries UTF-8 with LF line ends), given as a wildcard that only the tool
expands, checked with LF and with CR LF check files, written with -o to a
file of such a name, shown on a console, and written raw, unchanged.
Wildcards take in hidden and system files; a name with a trailing space is
the same file for -o and --check; a replaced file stays hidden; arguments
that Qt would have taken reach the tool; suggested commands name no file
that cmd.exe or PowerShell could split or run, and no /dev/stdin; the
program's manifest makes it long-path aware, and it imports Windows system
DLLs alone (libcrypto and the GCC run-time are linked in), so it runs from
any folder, without Qt or libVarnel.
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


def attrib(folder, *args):
    """Wine's attrib: sets attributes, or gives the line that shows them."""
    r = subprocess.run(["/bin/sh", WINE_RUN, "attrib", *args], cwd=folder,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    return r.stdout.decode(errors="replace")


def attributes(folder, name):
    return attrib(folder, name).split(" Z:")[0]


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

with tempfile.TemporaryDirectory() as folder:
    here = pathlib.Path(folder)
    key = (DATA / "keys" / "rsa2048.pem").read_bytes()
    hash_a = expected_hash("rsa2048.pem")
    hash_b = expected_hash("rsa2021.pem")

    # Wildcards take in hidden and system files, as MinGW's own expansion.
    for name in ("a.pem", "hidden.pem", "system.pem"):
        (here / name).write_bytes(key)
    attrib(folder, "+h", "hidden.pem")
    attrib(folder, "+s", "system.pem")
    if "H" in attributes(folder, "hidden.pem") and "S" in attributes(folder, "system.pem"):
        r = run(folder, "*.pem")
        expect("wildcard with hidden and system files", (r.returncode, r.stdout),
               (0, "".join(f"{hash_a}  {n}\n" for n in ("a.pem", "hidden.pem", "system.pem")).encode()))
        # A replaced file keeps its hidden attribute.
        (here / "hidden.sum").write_bytes(b"old\n")
        attrib(folder, "+h", "hidden.sum")
        r = run(folder, "-o", "hidden.sum", "a.pem")
        expect("-o over a hidden file", (r.returncode, (here / "hidden.sum").read_bytes()),
               (0, f"{hash_a}  a.pem\n".encode()))
        expect("the replaced file stays hidden", "H" in attributes(folder, "hidden.sum"), True)
    else:
        print("Wine keeps no file attributes here: hidden and system files are not tried")

    # A trailing space names one file for -o, --check and --ignore-missing,
    # as Windows drops it.
    r = run(folder, "-o", "out.sum ", "a.pem")
    expect("-o 'out.sum '", r.returncode, 0)
    r = run(folder, "--check", "out.sum ")
    expect("--check 'out.sum '", (r.returncode, r.stdout), (0, b"a.pem: OK\n"))
    (here / "listed.sum").write_bytes(f"{hash_b}  a.pem \n".encode())
    r = run(folder, "--check", "--ignore-missing", "listed.sum")
    expect("--ignore-missing with 'a.pem ', which is a.pem", (r.returncode, r.stdout), (1, b"a.pem : FAILED\n"))

    # Arguments that Qt's application object took for its own reach the
    # tool: a value of -o, and a FILE after --.
    r = run(folder, "-o", "-qmljsdebugger=out.sum", "a.pem")
    expect("-o -qmljsdebugger=out.sum", (r.returncode, (here / "a.pem").read_bytes()), (0, key))
    r = run(folder, "-qmljsdebugger=port:1234", "a.pem")
    expect("-qmljsdebugger as an option", (r.returncode, r.stderr.splitlines()[:1]),
           (2, [b"varnel-keyhash: invalid option -- 'q'"]))

    # Suggested commands: FILE in place of names that cmd.exe or PowerShell
    # would split or run, and no /dev/stdin.
    p12 = (DATA / "reader" / "rsa2048.p12").read_bytes()
    for name in ("x&echo INJECTED&.p12", "my cert.p12"):
        (here / name).write_bytes(p12)
        r = run(folder, name)
        expect(f"PKCS #12 suggestion for {name!r}", (r.returncode, r.stderr.decode()),
               (1, f"varnel-keyhash: {name}: a PKCS #12 file, which is not read; its certificate is: "
                   "openssl pkcs12 -in FILE -nokeys -clcerts | varnel-keyhash (FILE: this file)\n"))
    for source in ("ssh2-public.pub", "openssh-private", "openssh-public.pub"):
        shutil.copy(DATA / "reader" / source, here / source)
        r = run(folder, source)
        r_in = subprocess.run(["/bin/sh", WINE_RUN, TOOL], cwd=folder, input=(here / source).read_bytes(),
                              capture_output=True, timeout=120)
        for what, result in ((source, r), (f"{source} on standard input", r_in)):
            message = result.stderr.decode()
            expect(f"suggestion for {what}", (result.returncode, "/dev/stdin" in message, "FILE" in message),
                   (1, False, True))

    r = run(folder, "--help")
    expect("--help names no /dev/stdin", (r.returncode, b"/dev/stdin" in r.stdout), (0, False))

    # A pkcs11: URI, with a ? that is no wildcard: the Windows build reads no
    # tokens, and says so; the files go on.
    uri = "pkcs11:token=signing;object=firmware?pin-value=1234"
    r = run(folder, "--format=json", uri, "a.pem")
    expect("a pkcs11: URI on Windows", (r.returncode, r.stdout.decode()),
           (1, '{"name":"pkcs11:token=signing;object=firmware","key":null,"reason":"unsupported",'
               '"message":"this build of libVarnel reads no PKCS #11 tokens"}\n'
               f'{{"name":"a.pem","key":1,"hash":"{hash_a}"}}\n'))

    # Started without standard output, the tool's output file does not take
    # its place. (With standard error closed as well, Wine's own files take
    # the descriptors before the tool starts.)
    (here / "two.pem").write_bytes(key + (DATA / "keys" / "rsa2021.pem").read_bytes())
    r = subprocess.run(["/bin/sh", "-c", 'exec "$@" >&-', "sh", "/bin/sh", WINE_RUN, TOOL,
                        "-o", "closed.sum", "two.pem"], cwd=folder, stdin=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, timeout=120)
    written = here / "closed.sum"
    expect("-o with standard output closed",
           (r.returncode, written.read_bytes() if written.exists() else None, r.stderr),
           (0, f"{hash_a}  two.pem\n".encode(),
            b"varnel-keyhash: two.pem: warning: holds more than one RSA key; the first is hashed (--all hashes each)\n"))

# The program itself: its manifest (run as the invoker, long paths where the
# system allows them) and the DLLs it imports (tests/windows/check_tool_module.py).
try:
    from check_tool_module import problems_of
except ImportError:
    problems_of = None
if problems_of:
    expect("the program as Windows sees it", problems_of(TOOL), [])
else:
    failures.append("python3-pefile is needed to read the program's manifest and imports")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("all cases passed")
