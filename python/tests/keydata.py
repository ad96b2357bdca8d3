# SPDX-License-Identifier: Apache-2.0
"""What the module's tests share: the test keys, their expected hashes from
the independent computation (tests/data/expected.txt), and running Python."""

import hashlib
import os
import pathlib
import subprocess
import sys

import pytest

import varnel

SOURCE = pathlib.Path(__file__).resolve().parents[2]
DATA = SOURCE / "tests" / "data"
KEYS = DATA / "keys"

#: The library file of the build under test (the build runs the tests with its own).
LIBRARY = os.environ.get("VARNEL_C_LIBRARY", "")


def expected_lines(kind):
    lines = (DATA / "expected.txt").read_text().splitlines()
    return [line.split()[1:] for line in lines if line.startswith(kind + " ")]


def expected_hash(name):
    """The expected key hash of a test key, in upper-case hex."""
    return dict(expected_lines("key"))[name]


def key_path(name):
    return SOURCE / name if "/" in name else KEYS / name


REFUSALS = {
    "refused:np-too-large": varnel.ModulusTooShortError,
    "refused:modulus-too-long": varnel.ModulusTooLongError,
}


def expect(call, expected, size):
    """call() gives the bytes whose key hash is `expected`, or raises its refusal."""
    if expected in REFUSALS:
        with pytest.raises(REFUSALS[expected]):
            call()
        return
    result = call()
    assert len(result) == size
    digest = result if size == 16 else hashlib.sha256(result).digest()[:16]
    assert digest.hex().upper() == expected


def run_python(code, env, cwd=None, python=sys.executable):
    return subprocess.run([str(python), "-c", code], env=env, cwd=cwd, capture_output=True, text=True)


def plain_environment():
    """The environment without the hints to the library, and with the source's module."""
    plain = {k: v for k, v in os.environ.items() if k not in ("VARNEL_C_LIBRARY", "LD_LIBRARY_PATH")}
    plain["PYTHONPATH"] = str(SOURCE / "python")
    plain["PYTHONDONTWRITEBYTECODE"] = "1"
    return plain


#: Prints the key hash of rsa2048.pem.
PRINT_HASH = "import varnel; print(varnel.key_hash(%r).hex().upper())" % str(KEYS / "rsa2048.pem")
