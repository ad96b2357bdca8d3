# SPDX-License-Identifier: Apache-2.0
"""The inputs a Python user holds besides paths and bytes: key objects of the
cryptography package (by their duck type) and binary file objects."""

import hashlib
import io
import os
import types

import pytest

import varnel
from keydata import KEYS, PRINT_HASH, expected_hash, run_python

RSA2048 = expected_hash("rsa2048.pem")


def hex_of(function, source, **options):
    result = function(source, **options)
    return (result if len(result) == 16 else hashlib.sha256(result).digest()[:16]).hex().upper()


@pytest.fixture(scope="module")
def cryptography_objects():
    """name: (object, its key hash or refusal)."""
    serialization = pytest.importorskip("cryptography.hazmat.primitives.serialization")
    x509 = pytest.importorskip("cryptography.x509")
    from cryptography.hazmat.primitives.asymmetric import ed25519

    def read(name):
        return (KEYS / name).read_bytes()

    return {
        "RSA public key": (serialization.load_pem_public_key(read("rsa2048.pem")), RSA2048),
        "RSA public key from DER": (serialization.load_der_public_key(read("rsa2048.der")), RSA2048),
        "RSA private key": (serialization.load_pem_private_key(read("rsa2048-private.pem"), None), RSA2048),
        "certificate": (x509.load_pem_x509_certificate(read("rsa2048-cert.pem")), RSA2048),
        "certificate request": (x509.load_pem_x509_csr((KEYS.parent / "reader" / "rsa2048-csr.pem").read_bytes()),
                                RSA2048),
        "1024-bit key": (serialization.load_pem_public_key(read("rsa1024.pem")), varnel.ModulusTooShortError),
        "4096-bit key": (serialization.load_pem_public_key(read("rsa4096.pem")), varnel.ModulusTooLongError),
        "EC public key": (serialization.load_pem_public_key(read("ec-p256.pem")), varnel.NoRsaKeyError),
        "EC private key": (serialization.load_pem_private_key(read("ec-p256-private.pem"), None),
                           varnel.NoRsaKeyError),
        "Ed25519 private key": (ed25519.Ed25519PrivateKey.generate(), varnel.NoRsaKeyError),
        "Ed25519 public key": (ed25519.Ed25519PrivateKey.generate().public_key(), varnel.NoRsaKeyError),
    }


@pytest.mark.parametrize("function", [varnel.key_hash, varnel.key_block])
def test_key_objects_of_cryptography(cryptography_objects, function):
    for name, (key, expected) in cryptography_objects.items():
        if isinstance(expected, str):
            assert hex_of(function, key) == expected, name
            continue
        with pytest.raises(expected) as raised:
            function(key)
        assert raised.value.text == varnel._library.load().status_text(raised.value.status), name
    key = cryptography_objects["RSA public key"][0]
    with pytest.raises(ValueError, match="a key object is read by its modulus"):
        function(key, format="der")


def test_key_objects_by_their_duck_type():
    # What the module asks of a key object, without the cryptography package.
    n = int.from_bytes(varnel.key_block(KEYS / "rsa2048.pem")[:256].rstrip(b"\0"), "big")
    public = types.SimpleNamespace(public_numbers=lambda: types.SimpleNamespace(n=n, e=65537))
    holder = types.SimpleNamespace(public_key=lambda: public)
    for key in (public, holder):
        assert varnel.key_hash(key).hex().upper() == RSA2048
    elliptic = types.SimpleNamespace(public_numbers=lambda: types.SimpleNamespace(x=1, y=2))
    for key in (elliptic, types.SimpleNamespace(public_key=lambda: elliptic), types.SimpleNamespace(public_bytes=1)):
        with pytest.raises(varnel.NoRsaKeyError):
            varnel.key_hash(key)


def test_cryptography_is_imported_only_for_its_objects():
    code = (PRINT_HASH + "; varnel.key_hash(open(%r, 'rb')); import sys; print('cryptography' in sys.modules)"
            % str(KEYS / "rsa2048.pem"))
    ran = run_python(code, dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
    assert (ran.returncode, ran.stdout) == (0, f"{RSA2048}\nFalse\n"), ran.stderr


class Unbuffered(io.RawIOBase):
    """A raw stream that gives at most `step` bytes a read, as a pipe does."""

    def __init__(self, data, step):
        self.data, self.step = data, step

    def readable(self):
        return True

    def readinto(self, buffer):
        part, self.data = self.data[:self.step], self.data[self.step:]
        buffer[:len(part)] = part
        return len(part)


class Endless(io.RawIOBase):
    """Zero bytes for ever, and how many were given."""

    given = 0

    def readable(self):
        return True

    def readinto(self, buffer):
        buffer[:] = bytes(len(buffer))
        self.given += len(buffer)
        return len(buffer)


@pytest.mark.parametrize("name", ["rsa2048.pem", "rsa2048.der"])
@pytest.mark.parametrize("function", [varnel.key_hash, varnel.key_block])
def test_binary_file_objects(name, function):
    path = KEYS / name
    data = path.read_bytes()
    with open(path, "rb") as file:
        assert hex_of(function, file) == RSA2048
        assert file.read() == b"", "read to its end"
    with open(path, "rb", buffering=0) as file:
        assert hex_of(function, file) == RSA2048
    for file in (io.BytesIO(data), Unbuffered(data, 7), io.BufferedReader(Unbuffered(data, 100))):
        assert hex_of(function, file) == RSA2048
    # Read from where it stands.
    ahead = io.BytesIO(b"\0" * 5 + data)
    ahead.seek(5)
    assert hex_of(function, ahead, format=name[-3:]) == RSA2048


def test_file_objects_that_give_no_key(tmp_path):
    path = KEYS / "rsa2048.pem"
    with open(path, encoding="ascii") as text, pytest.raises(TypeError, match=r"binary mode \('rb'\)"):
        varnel.key_hash(text)
    with pytest.raises(TypeError, match="binary mode"):
        varnel.key_hash(io.StringIO(path.read_text()))
    with open(path, "rb") as file, pytest.raises(varnel.NoRsaKeyError) as raised:
        varnel.key_hash(file, format="der")
    assert raised.value.filename == str(path) and str(raised.value).endswith(f": {str(path)!r}")
    with open(KEYS / "rsa1024.pem", "rb") as file, pytest.raises(varnel.ModulusTooShortError):
        varnel.key_hash(file)


def test_file_objects_are_read_within_the_key_file_bound(tmp_path):
    # The bound of the C library's key files, for file objects too: a file
    # of exactly the bound is read, one byte more is too large either way.
    largest = tmp_path / "largest.pem"
    with open(largest, "wb") as file:
        file.truncate(varnel.KEY_FILE_LIMIT)
    with pytest.raises(varnel.NoRsaKeyError):
        varnel.key_hash(largest)
    with open(largest, "rb") as file, pytest.raises(varnel.NoRsaKeyError):
        varnel.key_hash(file)
    with open(largest, "ab") as file:
        file.write(b"\n")
    with pytest.raises(varnel.TooLargeError):
        varnel.key_hash(largest)
    with open(largest, "rb") as file, pytest.raises(varnel.TooLargeError) as raised:
        varnel.key_hash(file)
    assert raised.value.filename == str(largest) and raised.value.errno is None
    assert str(raised.value) == f"{raised.value.text}: {str(largest)!r}"
    # An endless stream is read no further than one byte past the bound.
    endless = Endless()
    with pytest.raises(varnel.TooLargeError):
        varnel.key_hash(endless)
    assert endless.given == varnel.KEY_FILE_LIMIT + 1
