# SPDX-License-Identifier: Apache-2.0
"""The varnel module against the independent computation (tests/data/expected.txt).

Run with the C library named in VARNEL_C_LIBRARY (the build runs this with
its own), and VARNEL_EXPECTED_VERSION set to the project's release:

    VARNEL_C_LIBRARY=build/src/c/libvarnel-c.so.1 python3 -m pytest python/tests
"""

import array
import concurrent.futures
import hashlib
import os
import pickle
import pydoc
import shutil
import subprocess
import sys
import tempfile
import typing

import pytest

import varnel
from keydata import KEYS, LIBRARY, REFUSALS, SOURCE, expect, expected_hash, expected_lines, key_path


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
    expected = expected_hash("rsa2048.pem")
    assert varnel.key_hash(layout(data), format=format).hex().upper() == expected
    assert hashlib.sha256(varnel.key_block(layout(data), format=format)).digest()[:16].hex().upper() == expected


def test_der_is_read_by_its_first_byte_or_when_asked():
    der = (KEYS / "rsa2048.der").read_bytes()
    expected = expected_hash("rsa2048.pem")
    for call in (lambda: varnel.key_hash(der), lambda: varnel.key_hash(der, format="der"),
                 lambda: varnel.key_hash(bytearray(der))):
        assert call().hex().upper() == expected
    with pytest.raises(varnel.NoRsaKeyError):
        varnel.key_hash(der, format="pem")
    with pytest.raises(varnel.NoRsaKeyError):
        varnel.key_hash(der + b"\0")


def refusal_cases(tmp):
    """(source, its refusal, the status, the class of Python's own exceptions it also is)."""
    fifo = tmp / "fifo.pem"
    os.mkfifo(fifo)
    large = tmp / "large.pem"
    with open(large, "wb") as file:
        file.truncate(varnel.KEY_FILE_LIMIT + 1)
    return [
        (tmp / "no-such-file.pem", varnel.KeyFileNotFoundError, 2, FileNotFoundError),
        (tmp / "none" / "key.pem", varnel.KeyFileNotFoundError, 2, FileNotFoundError),
        (KEYS / "rsa2048.pem" / "key.pem", varnel.KeyFileNotADirectoryError, 2, NotADirectoryError),
        (tmp, varnel.KeyFileIsADirectoryError, 3, IsADirectoryError),
        (fifo, varnel.NotRegularFileError, 3, OSError),
        (large, varnel.TooLargeError, 4, OSError),
        (KEYS / "rsa2048-pkcs1.pem", varnel.NoRsaKeyError, 5, ValueError),
        (KEYS / "rsa2048-private.pem", varnel.NoRsaKeyError, 5, ValueError),
        (KEYS / "ec-p256.pem", varnel.NoRsaKeyError, 5, ValueError),
        (KEYS / "empty.pem", varnel.NoRsaKeyError, 5, ValueError),
        ((KEYS / "rsa2048-pkcs1.pem").read_bytes(), varnel.NoRsaKeyError, 5, ValueError),
        (b"", varnel.NoRsaKeyError, 5, ValueError),
        (KEYS / "rsa2048-encrypted-headers.pem", varnel.EncryptedKeyError, 6, ValueError),
        ((KEYS / "rsa2048-encrypted-headers.pem").read_bytes(), varnel.EncryptedKeyError, 6, ValueError),
        (KEYS / "rsa1024.pem", varnel.ModulusTooShortError, 7, ValueError),
        (KEYS / "rsa4096.pem", varnel.ModulusTooLongError, 8, ValueError),
    ]


def test_refusals_raise_their_class_with_the_status_and_text(tmp_path):
    for source, error, status, python_error in refusal_cases(tmp_path):
        for function in (varnel.key_hash, varnel.key_block):
            with pytest.raises(error) as raised:
                function(source)
            assert type(raised.value) is error
            assert isinstance(raised.value, (varnel.VarnelError, python_error))
            assert raised.value.status is varnel.Status(status)
            assert raised.value.text == varnel._library.load().status_text(status)
            if isinstance(source, bytes):
                assert (raised.value.filename, str(raised.value)) == (None, raised.value.text)
            else:
                # The message names the file, as open() names it.
                assert raised.value.filename == str(source)
                assert str(raised.value).endswith(f": {str(source)!r}")
    for n, error, status in ((0, varnel.ModulusTooShortError, 7), (1 << 2020, varnel.ModulusTooShortError, 7),
                             (1 << 2048, varnel.ModulusTooLongError, 8)):
        with pytest.raises(error) as raised:
            varnel.key_hash_from_modulus(n)
        assert raised.value.status == status
        assert isinstance(raised.value, ValueError)


def outcome_of_open(path):
    """What open() raises for `path`, and what key_hash raises, as
    (class, errno, strerror, filename, message) each."""
    outcomes = []
    for call in (lambda: open(path, "rb"), lambda: varnel.key_hash(path)):
        try:
            call()
        except OSError as error:
            outcomes.append((type(error), error.errno, error.strerror, error.filename, str(error)))
        else:
            outcomes.append(None)
    return outcomes


def test_files_that_cannot_be_read_raise_what_open_raises(tmp_path):
    loop = tmp_path / "loop.pem"
    os.symlink(loop, loop)
    for path in [tmp_path / "no-such-file.pem", tmp_path / "none" / "key.pem", tmp_path,
                 str(KEYS / "rsa2048.pem" / "key.pem"), loop, tmp_path / ("k" * 300)]:
        opened, ours = outcome_of_open(path)
        assert opened is not None
        assert issubclass(ours[0], opened[0]) and issubclass(ours[0], varnel.VarnelError), (ours, opened)
        assert ours[1:] == opened[1:]


@pytest.mark.skipif(sys.platform == "win32", reason="modes and a user of another name")
def test_a_file_that_may_not_be_read_raises_a_permission_error():
    # As root, the calls run as nobody, whom the mode keeps out.
    folder = tempfile.mkdtemp()
    try:
        os.chmod(folder, 0o755)
        path = os.path.join(folder, "unreadable.pem")
        shutil.copy(KEYS / "rsa2048.pem", path)
        os.chmod(path, 0)
        code = (f"import sys; sys.path.insert(0, {str(SOURCE / 'python' / 'tests')!r}); import test_varnel; "
                f"opened, ours = test_varnel.outcome_of_open({path!r}); "
                "print(opened[0] is PermissionError and issubclass(ours[0], opened[0]) and ours[1:] == opened[1:], "
                "opened, ours)")
        as_nobody = (lambda: (os.setgid(65534), os.setuid(65534))) if os.geteuid() == 0 else None
        checked = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                                 env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"), preexec_fn=as_nobody)
        assert checked.stdout.startswith("True "), checked.stdout + checked.stderr
    finally:
        shutil.rmtree(folder)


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
        with pytest.raises(error) as raised:
            call()
        assert not isinstance(raised.value, varnel.VarnelError)


def every_refusal(tmp):
    """One exception of each refusal, as the module raised it."""
    raised = []
    for source, error, _, _ in refusal_cases(tmp):
        with pytest.raises(error) as caught:
            varnel.key_hash(source)
        raised.append(caught.value)
    return raised


def test_refusals_pickle_back_to_their_class_status_and_text(tmp_path):
    for error in every_refusal(tmp_path):
        copy = pickle.loads(pickle.dumps(error))
        assert (type(copy), copy.status, copy.text, copy.filename, str(copy)) == \
            (type(error), error.status, error.text, error.filename, str(error))
        if isinstance(error, OSError):
            assert (copy.errno, copy.strerror) == (error.errno, error.strerror)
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
    assert varnel.key_hash(path).hex().upper() == expected_hash("rsa2048.pem")


def test_version_and_build_date():
    expected = os.environ.get("VARNEL_EXPECTED_VERSION", varnel.__version__)
    assert varnel.__version__ == varnel.version() == expected
    assert varnel.build_date().endswith(" UTC")


@pytest.mark.parametrize("release,accepted", [
    ("1.0.0.0", True), ("1.0.7.1", True), ("1.1.0.0", False), ("2.0.0.0", False), ("0.9.0.0", False)])
def test_a_library_of_another_release_is_refused(monkeypatch, release, accepted):
    # The library is of release 1.0 here; the module says which release it was made for.
    found = varnel.version()
    assert found.startswith("1.0.")
    file = varnel._library.load().file  # as the module found it: named, or by its SONAME
    monkeypatch.setattr(varnel._library, "__version__", release)
    monkeypatch.setattr(varnel._library, "loaded", None)
    if accepted:
        assert varnel.key_hash(KEYS / "rsa2048.pem").hex().upper() == expected_hash("rsa2048.pem")
        return
    with pytest.raises(varnel.LibraryError) as raised:
        varnel.key_hash(KEYS / "rsa2048.pem")
    major, minor = release.split(".")[:2]
    assert str(raised.value) == (
        f"{file} is libVarnel's C library {found}, but this varnel module ({release}) needs release "
        f"{major}.{minor} or a later {major}.x: install the C library of its release, or name it in VARNEL_C_LIBRARY")


def test_the_module_face(tmp_path):
    # Every class as it is named, where pickle finds it.
    for name in varnel.__all__:
        exported = getattr(varnel, name)
        if isinstance(exported, type):
            assert (exported.__module__, exported.__qualname__) == ("varnel", name)
    assert typing.get_args(varnel.Format) == ("auto", "pem", "der")
    assert typing.get_type_hints(varnel.key_hash, vars(varnel))["format"] == varnel.Format
    # help() shows the forms a user holds: a key object and a binary file object.
    page = pydoc.render_doc(varnel, renderer=pydoc.plaintext)
    for shown in ('varnel.key_hash(key)', 'load_pem_public_key', 'open("examples/example-public-key.pem", "rb")',
                  'varnel.key_hash(file)', 'except FileNotFoundError'):
        assert shown in page
