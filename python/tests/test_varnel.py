# SPDX-License-Identifier: Apache-2.0
"""The varnel module against the independent computation (tests/data/expected.txt).

Run with the C library named in VARNEL_C_LIBRARY (the build runs this with
its own), and VARNEL_EXPECTED_VERSION set to the project's release:

    VARNEL_C_LIBRARY=build/src/c/libvarnel-c.so.1 python3 -m pytest python/tests
"""

import array
import concurrent.futures
import ctypes.util
import hashlib
import importlib.util
import os
import pathlib
import pickle
import shutil
import subprocess
import sys

import pytest

import varnel

SOURCE = pathlib.Path(__file__).resolve().parents[2]
DATA = SOURCE / "tests" / "data"
KEYS = DATA / "keys"


def expected_lines(kind):
    lines = (DATA / "expected.txt").read_text().splitlines()
    return [line.split()[1:] for line in lines if line.startswith(kind + " ")]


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


@pytest.mark.parametrize("name,expected", expected_lines("key"), ids=lambda v: str(v)[:24])
@pytest.mark.parametrize("function,size", [(varnel.key_hash, 16), (varnel.key_block, 276)])
def test_keys_from_files_and_memory(name, expected, function, size):
    path = key_path(name)
    pem = path.read_bytes()
    for source in (str(path), path, pem, bytearray(pem), memoryview(pem), memoryview(bytearray(pem))):
        expect(lambda: function(source), expected, size)
    expect(lambda: function(pem, format="pem"), expected, size)


@pytest.mark.parametrize("modulus,np,expected", expected_lines("modulus"), ids=lambda v: str(v)[:12])
def test_moduli(modulus, np, expected):
    n = int(modulus, 16)
    expect(lambda: varnel.key_hash_from_modulus(n), expected, 16)
    if expected in REFUSALS:
        return
    n_bytes = bytes.fromhex(modulus.rjust(len(modulus) + len(modulus) % 2, "0"))
    np_bytes = int(np, 16).to_bytes(20, "big")
    assert varnel.key_block_from_modulus(n) == n_bytes + bytes(256 - len(n_bytes)) + np_bytes


def spread(data):
    """A strided view whose bytes are `data`: every other byte of a buffer twice its size."""
    return memoryview(bytearray(b for byte in data for b in (byte, 0)))[::2]


def unsigned_shorts(data):
    """An array('H') that holds the bytes of `data` (a line end pads PEM text to an even length)."""
    return array.array("H", data + b"\n" * (len(data) % 2))


@pytest.mark.parametrize("layout", [
    spread,
    unsigned_shorts,
    lambda data: memoryview(unsigned_shorts(data)),
    lambda data: memoryview(data),
    lambda data: memoryview(bytearray(data)).toreadonly(),
    lambda data: memoryview(bytes(data + data))[len(data):],
], ids=["strided", "array-H", "array-H-view", "read-only", "read-only-bytearray", "read-only-slice"])
@pytest.mark.parametrize("name,format", [("rsa2048.pem", "auto"), ("rsa2048.pem", "pem"),
                                         ("rsa2048.der", "auto"), ("rsa2048.der", "der")])
def test_every_buffer_layout_gives_the_hash_of_its_bytes(layout, name, format):
    data = (KEYS / name).read_bytes()
    assert len(data) % 2 == 0 or name.endswith(".pem"), "a DER key for array('H') needs an even length"
    expected = dict(expected_lines("key"))["rsa2048.pem"]
    assert varnel.key_hash(layout(data), format=format).hex().upper() == expected
    assert hashlib.sha256(varnel.key_block(layout(data), format=format)).digest()[:16].hex().upper() == expected


def test_der_is_read_by_its_first_byte_or_when_asked():
    der = (KEYS / "rsa2048.der").read_bytes()
    expected = dict(expected_lines("key"))["rsa2048.pem"]
    for call in (lambda: varnel.key_hash(der), lambda: varnel.key_hash(der, format="der"),
                 lambda: varnel.key_hash(bytearray(der))):
        assert call().hex().upper() == expected
    with pytest.raises(varnel.NoRsaKeyError):
        varnel.key_hash(der, format="pem")
    with pytest.raises(varnel.NoRsaKeyError):
        varnel.key_hash(der + b"\0")


def refusal_cases(tmp):
    fifo = tmp / "fifo.pem"
    os.mkfifo(fifo)
    large = tmp / "large.pem"
    with open(large, "wb") as file:
        file.truncate((16 << 20) + 1)
    return [
        (tmp / "no-such-file.pem", varnel.CannotOpenError, 2),
        (tmp, varnel.NotRegularFileError, 3),
        (fifo, varnel.NotRegularFileError, 3),
        (large, varnel.TooLargeError, 4),
        (KEYS / "rsa2048-pkcs1.pem", varnel.NoRsaKeyError, 5),
        (KEYS / "rsa2048-private.pem", varnel.NoRsaKeyError, 5),
        (KEYS / "ec-p256.pem", varnel.NoRsaKeyError, 5),
        (KEYS / "empty.pem", varnel.NoRsaKeyError, 5),
        ((KEYS / "rsa2048-pkcs1.pem").read_bytes(), varnel.NoRsaKeyError, 5),
        (b"", varnel.NoRsaKeyError, 5),
        (KEYS / "rsa2048-encrypted-headers.pem", varnel.EncryptedKeyError, 6),
        ((KEYS / "rsa2048-encrypted-headers.pem").read_bytes(), varnel.EncryptedKeyError, 6),
        (KEYS / "rsa1024.pem", varnel.ModulusTooShortError, 7),
        (KEYS / "rsa4096.pem", varnel.ModulusTooLongError, 8),
    ]


def test_refusals_raise_their_class_with_the_status_and_text(tmp_path):
    for source, error, status in refusal_cases(tmp_path):
        for function in (varnel.key_hash, varnel.key_block):
            with pytest.raises(error) as raised:
                function(source)
            assert isinstance(raised.value, varnel.VarnelError)
            assert raised.value.status == status
            assert raised.value.status is varnel.Status(status)
            assert str(raised.value) == raised.value.text != ""
    for n, error, status in ((0, varnel.ModulusTooShortError, 7), (1 << 2020, varnel.ModulusTooShortError, 7),
                             (1 << 2048, varnel.ModulusTooLongError, 8)):
        with pytest.raises(error) as raised:
            varnel.key_hash_from_modulus(n)
        assert raised.value.status == status


class BytesPath:
    def __fspath__(self):
        return os.fsencode(KEYS / "rsa2048.pem")


def test_arguments_of_the_wrong_type_or_value():
    for call, error in [
        (lambda: varnel.key_hash(BytesPath()), TypeError),
        (lambda: varnel.key_hash(None), TypeError),
        (lambda: varnel.key_hash(3.5), TypeError),
        (lambda: varnel.key_hash(os.fsencode(KEYS / "rsa2048.pem"), format="path"), ValueError),
        (lambda: varnel.key_hash(KEYS / "rsa2048.der", format="der"), ValueError),
        # A key file's name up to the zero: the whole name is no file.
        (lambda: varnel.key_hash(str(KEYS / "rsa2048.pem") + "\0.other"), ValueError),
        (lambda: varnel.key_block(str(KEYS / "rsa2048.pem") + "\0"), ValueError),
        (lambda: varnel.key_hash_from_modulus(-1), ValueError),
        (lambda: varnel.key_hash_from_modulus(True), TypeError),
        (lambda: varnel.key_block_from_modulus("12"), TypeError),
    ]:
        with pytest.raises(error):
            call()


def every_refusal(tmp):
    """One exception of each refusal, as the module raised it."""
    raised = []
    for source, error, _ in refusal_cases(tmp):
        with pytest.raises(error) as caught:
            varnel.key_hash(source)
        raised.append(caught.value)
    return raised


def test_refusals_pickle_back_to_their_class_status_and_text(tmp_path):
    for error in every_refusal(tmp_path):
        copy = pickle.loads(pickle.dumps(error))
        assert (type(copy), copy.status, copy.text, str(copy)) == (type(error), error.status, error.text, str(error))
    # As a refusal in a worker process reaches its parent.
    with concurrent.futures.ProcessPoolExecutor(1) as pool:
        with pytest.raises(varnel.NoRsaKeyError) as raised:
            pool.submit(varnel.key_hash, b"no key").result()
    assert raised.value.status is varnel.Status.NO_RSA_KEY


@pytest.mark.parametrize("function", [varnel.key_hash, varnel.key_block])
@pytest.mark.parametrize("content,format", [(b"no key", "auto"), (b"0 no key", "auto"), (b"no key", "der")])
def test_the_input_is_released_when_the_call_ends(function, content, format):
    data = bytearray(content)
    try:
        function(data, format=format)
    except varnel.NoRsaKeyError:
        data.extend(b"resized while the exception is handled")
    else:
        pytest.fail("no refusal")
    key = bytearray((KEYS / "rsa2048.pem").read_bytes())
    function(key)
    key.clear()


def test_path_beyond_ascii(tmp_path):
    path = tmp_path / "ключ-鍵.pem"
    shutil.copy(KEYS / "rsa2048.pem", path)
    assert varnel.key_hash(path).hex().upper() == dict(expected_lines("key"))["rsa2048.pem"]


def test_version_and_build_date():
    assert varnel.version() == os.environ.get("VARNEL_EXPECTED_VERSION", varnel.version())
    project = (SOURCE / "python" / "pyproject.toml").read_text()
    assert f'version = "{varnel.version()}"' in project, "pyproject.toml has another release"
    assert varnel.build_date().endswith(" UTC")


def run_python(code, env, cwd=None):
    return subprocess.run([sys.executable, "-c", code], env=env, cwd=cwd, capture_output=True, text=True)


LIBRARY = os.environ.get("VARNEL_C_LIBRARY", "")
PRINT_HASH = "import varnel; print(varnel.key_hash(%r).hex().upper())" % str(KEYS / "rsa2048.pem")


@pytest.mark.skipif(not LIBRARY or sys.platform == "win32", reason="needs the library's file in VARNEL_C_LIBRARY")
def test_the_library_is_found_by_variable_beside_the_module_and_by_its_soname(tmp_path):
    expected = dict(expected_lines("key"))["rsa2048.pem"] + "\n"
    plain = {k: v for k, v in os.environ.items() if k not in ("VARNEL_C_LIBRARY", "LD_LIBRARY_PATH")}
    plain["PYTHONPATH"] = str(SOURCE / "python")
    plain["PYTHONDONTWRITEBYTECODE"] = "1"

    # By the SONAME, in the folders of LD_LIBRARY_PATH.
    soname = tmp_path / "lib"
    soname.mkdir()
    shutil.copy(LIBRARY, soname / "libvarnel-c.so.1")
    found = run_python(PRINT_HASH, dict(plain, LD_LIBRARY_PATH=str(soname)))
    assert (found.returncode, found.stdout) == (0, expected), found.stderr

    # Beside the module, with no other hint.
    beside = tmp_path / "beside"
    shutil.copytree(SOURCE / "python" / "varnel", beside / "varnel")
    shutil.copy(LIBRARY, beside / "varnel" / "libvarnel-c.so.1")
    found = run_python(PRINT_HASH, dict(plain, PYTHONPATH=str(beside)))
    assert (found.returncode, found.stdout) == (0, expected), found.stderr

    # A variable that names no library is an error that says where it looked.
    missing = str(tmp_path / "none.so")
    failed = run_python(PRINT_HASH, dict(plain, VARNEL_C_LIBRARY=missing))
    assert failed.returncode != 0
    assert "libVarnel's C library was not found" in failed.stderr and missing in failed.stderr

    # A variable that names another library (libVarnel.so.1, say) is an
    # error that names it and what it lacks.
    other = ctypes.util.find_library("c")
    failed = run_python(PRINT_HASH, dict(plain, VARNEL_C_LIBRARY=other))
    assert failed.returncode != 0
    assert failed.stderr.splitlines()[-1] == (
        f"varnel._library.LibraryError: {other} is not libVarnel's C library (libvarnel-c): it has no function "
        f"varnel_key_hash_file; name libvarnel-c's file in VARNEL_C_LIBRARY"), failed.stderr


@pytest.mark.skipif(not LIBRARY, reason="needs the library's file in VARNEL_C_LIBRARY")
def test_installs_offline_from_the_source_folder(tmp_path):
    # Looked for, not imported: setuptools changes distutils where it is imported.
    for module in ("pip", "setuptools", "wheel"):
        if importlib.util.find_spec(module) is None:
            pytest.skip(f"no {module} for {sys.executable}")
    source = tmp_path / "source"  # setuptools builds inside the folder it is given
    shutil.copytree(SOURCE / "python", source, ignore=shutil.ignore_patterns("tests", "__pycache__"))
    target = tmp_path / "target"
    env = dict(os.environ, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    installed = subprocess.run(
        [sys.executable, "-m", "pip", "install", "--no-build-isolation", "--no-deps", "--target", str(target),
         str(source)], env=env, capture_output=True, text=True)
    assert installed.returncode == 0, installed.stdout + installed.stderr
    assert (target / "varnel" / "py.typed").exists()
    found = run_python(PRINT_HASH, dict(os.environ, PYTHONPATH=str(target)), cwd=tmp_path)
    assert (found.returncode, found.stdout) == (0, dict(expected_lines("key"))["rsa2048.pem"] + "\n"), found.stderr
