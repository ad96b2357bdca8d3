#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Zips a folder so that the archive depends on the files alone.

    make-zip.py BASE FOLDER ARCHIVE

Stores BASE/FOLDER under the name FOLDER/ in ARCHIVE and writes SHA256SUMS
beside ARCHIVE. The entries are sorted by name, every entry carries the time
of SOURCE_DATE_EPOCH (the current time when that is not set), and only two
modes: 755 for folders and programs, 644 for the other files. Nothing of the
user, the umask, the time zone or the order of the file system gets in.
"""

import hashlib
import os
import sys
import time
import zipfile


def entry_time():
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    seconds = int(epoch) if epoch is not None else int(time.time())
    # ZIP times start in 1980 and hold even seconds.
    return max(time.gmtime(seconds)[:6], (1980, 1, 1, 0, 0, 0))


def entries(base, folder):
    """(name in the archive, path) of every folder and file, sorted by name."""
    found = []
    for root, dirs, files in os.walk(os.path.join(base, folder)):
        relative = os.path.relpath(root, base).replace(os.sep, "/")
        found.append((relative + "/", root))
        found += [(f"{relative}/{name}", os.path.join(root, name)) for name in files]
    return sorted(found)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    base, folder, archive = sys.argv[1:]
    stamp = entry_time()
    partial = archive + ".part"
    with zipfile.ZipFile(partial, "w") as out:
        for name, path in entries(base, folder):
            info = zipfile.ZipInfo(name, stamp)
            info.create_system = 3  # Unix, so the mode below counts
            if name.endswith("/"):
                info.external_attr = (0o40755 << 16) | 0x10
                out.writestr(info, b"")
                continue
            if os.path.islink(path):
                sys.exit(f"make-zip.py: {path} is a symbolic link")
            mode = 0o755 if os.stat(path).st_mode & 0o111 else 0o644
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                out.writestr(info, f.read(), compresslevel=9)
    os.chmod(partial, 0o644)
    os.replace(partial, archive)
    with open(archive, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    sums = os.path.join(os.path.dirname(os.path.abspath(archive)), "SHA256SUMS")
    with open(sums, "w") as f:
        f.write(f"{digest}  {os.path.basename(archive)}\n")
    os.chmod(sums, 0o644)
    print(f"{digest}  {archive}")


if __name__ == "__main__":
    main()
