#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Builds a wheel of the Python module in python/, offline, with Debian's
python3-build, python3-setuptools and python3-wheel.

    python-wheel.py OUT_DIR                    # varnel-<version>-py3-none-any.whl
    python-wheel.py OUT_DIR --dll FILE --platform win32|win_amd64 --notices DIR

Without --dll the wheel is the module alone, which finds the system's
libvarnel-c (Linux). With --dll it is a Windows wheel that carries FILE as
varnel/varnel-c.dll, beside the module, which loads it from there, with
libVarnel's LICENSE and the third-party notices of the DLL (DIR, the SDK's
third-party folder) in varnel/; --platform is its tag.

The module is built from a copy (setuptools writes into the folder it
builds), whose files have the modes 644 and 755 whatever the umask, and
the wheel's entries the time of SOURCE_DATE_EPOCH when that is set: the
same sources give the same wheel. Prints the wheel's path.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLATFORMS = ("win32", "win_amd64")


def normalise_modes(folder):
    for root, dirs, files in os.walk(folder):
        for name in dirs:
            os.chmod(os.path.join(root, name), 0o755)
        for name in files:
            os.chmod(os.path.join(root, name), 0o644)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir")
    parser.add_argument("--dll", help="varnel-c.dll to carry (a Windows wheel)")
    parser.add_argument("--platform", choices=PLATFORMS, help="the Windows wheel's platform tag")
    parser.add_argument("--notices", help="the folder of the DLL's third-party notices")
    args = parser.parse_args()
    if bool(args.dll) != bool(args.platform) or bool(args.dll) != bool(args.notices):
        parser.error("--dll, --platform and --notices go together")

    os.umask(0o022)
    with tempfile.TemporaryDirectory() as work:
        module = os.path.join(work, "python")
        shutil.copytree(os.path.join(SOURCE, "python"), module,
                        ignore=shutil.ignore_patterns("tests", "__pycache__", "build", "dist", "*.egg-info"))
        command = [sys.executable, "-m", "build", "--wheel", "--no-isolation", "--outdir", work + "/dist", module]
        if args.dll:
            package = os.path.join(module, "varnel")
            shutil.copyfile(args.dll, os.path.join(package, "varnel-c.dll"))
            shutil.copyfile(os.path.join(SOURCE, "LICENSE"), os.path.join(package, "LICENSE"))
            shutil.copytree(args.notices, os.path.join(package, "third-party"))
            command.append(f"-C--build-option=--plat-name={args.platform}")
        normalise_modes(module)
        built = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if built.returncode != 0:
            sys.exit(f"python-wheel.py: the wheel was not built:\n{built.stdout}")
        (wheel,) = os.listdir(work + "/dist")
        os.makedirs(args.out_dir, exist_ok=True)
        shutil.copyfile(os.path.join(work, "dist", wheel), os.path.join(args.out_dir, wheel))
    print(os.path.join(args.out_dir, wheel))


if __name__ == "__main__":
    main()
