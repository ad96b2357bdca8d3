# SPDX-License-Identifier: Apache-2.0
"""The key hash of RSA public keys, through libVarnel's C library (libvarnel-c).

The key hash of an RSA public key is 16 bytes: the first 16 bytes of the
SHA-256 digest of a 276-byte public key block, which holds the modulus N
(big-endian, from byte 0 of a 256-byte field) and Np = floor(2^2180 / N)
(big-endian, at the end of a 20-byte field). A key hash exists exactly for
moduli above 2^2020 and below 2^2048: every RSA key of 2021 to 2048 bits.

key_hash() and key_block() take a key file's path, the key's bytes (PEM
text or DER), a binary file object, or a key object of the cryptography
package:

    >>> import varnel
    >>> varnel.key_hash("examples/example-public-key.pem").hex().upper()
    'A0DCA93F466BA209E3CF1E37A5564A9B'
    >>> with open("examples/example-public-key.pem", "rb") as file:
    ...     varnel.key_hash(file).hex().upper()
    'A0DCA93F466BA209E3CF1E37A5564A9B'
    >>> from cryptography.hazmat.primitives.serialization import load_pem_public_key
    >>> with open("examples/example-public-key.pem", "rb") as file:
    ...     key = load_pem_public_key(file.read())
    >>> varnel.key_hash(key).hex().upper()
    'A0DCA93F466BA209E3CF1E37A5564A9B'

A private RSA key or a certificate of cryptography is hashed by its public
key (public_key()); key_hash_from_modulus() takes the modulus as an int.

Every refusal raises a subclass of VarnelError, with the library's status
and text, which is also the exception Python raises for such a fault: a file
that cannot be opened is an OSError with errno, strerror and filename as
open() sets them (FileNotFoundError, PermissionError, IsADirectoryError,
...), a key that has no key hash a ValueError:

    >>> try:
    ...     varnel.key_hash("examples/no-such-key.pem")
    ... except FileNotFoundError as error:
    ...     print(error.status.name, "-", error)
    CANNOT_OPEN - [Errno 2] No such file or directory: 'examples/no-such-key.pem'
    >>> try:
    ...     varnel.key_hash_from_modulus(2**1023 + 1)
    ... except ValueError as error:
    ...     print(error.status.name, "-", error)
    MODULUS_TOO_SHORT - the modulus is too short for a key hash (it must be above 2^2020)

The functions keep no state and may be called from any thread. The C
library is found and loaded on the first call: the file that
VARNEL_C_LIBRARY names, one beside this module, or the system's
(libvarnel-c.so.1; varnel-c.dll on Windows); LibraryError says why not.
"""

from __future__ import annotations

import ctypes
import io
import os
import sys
from typing import Any, Literal, Protocol, Union, get_args

from . import _library
from ._errors import (
    CannotOpenError,
    EncryptedKeyError,
    KeyFileIsADirectoryError,
    KeyFileNotADirectoryError,
    KeyFileNotFoundError,
    KeyFilePermissionError,
    AmbiguousKeyError,
    BadUriError,
    ModulusTooLongError,
    ModulusTooShortError,
    NoMatchError,
    NoRsaKeyError,
    NotRegularFileError,
    NullArgumentError,
    OpenSslError,
    Status,
    TokenError,
    TooLargeError,
    UnsupportedError,
    VarnelError,
)
from ._library import KEY_BLOCK_SIZE, KEY_HASH_SIZE, LIBRARY_VARIABLE, LibraryError
from ._version import __version__

__all__ = [
    "__version__", "KEY_HASH_SIZE", "KEY_BLOCK_SIZE", "LIBRARY_VARIABLE", "KEY_FILE_LIMIT",
    "KeySource", "Format",
    "key_hash", "key_block", "key_hash_from_modulus", "key_block_from_modulus",
    "key_hash_pkcs11", "key_block_pkcs11", "version", "build_date",
    "Status", "VarnelError", "LibraryError", "NullArgumentError", "CannotOpenError", "NotRegularFileError",
    "TooLargeError", "NoRsaKeyError", "EncryptedKeyError", "ModulusTooShortError", "ModulusTooLongError",
    "OpenSslError", "KeyFileNotFoundError", "KeyFilePermissionError", "KeyFileNotADirectoryError",
    "KeyFileIsADirectoryError", "NoMatchError", "AmbiguousKeyError", "TokenError", "BadUriError",
    "UnsupportedError",
]

#: The most a key file or file object may hold: libvarnel-c's bound, which
#: the C library keeps for paths and this module for file objects.
KEY_FILE_LIMIT = 16 << 20


class _BinaryFile(Protocol):
    """A file object opened in binary mode."""

    def read(self, size: int = ..., /) -> bytes: ...


class _PublicKey(Protocol):
    """An RSA public key of the cryptography package."""

    def public_numbers(self) -> Any: ...


class _HasPublicKey(Protocol):
    """A private key, certificate or request of the cryptography package."""

    def public_key(self) -> Any: ...


#: A key file's path (str or os.PathLike); the key's bytes (bytes, bytearray,
#: memoryview or any other object with the buffer protocol); a binary file
#: object; or a key object of the cryptography package (RSAPublicKey,
#: RSAPrivateKey, Certificate, ...).
KeySource = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, _BinaryFile, _PublicKey, _HasPublicKey]

#: How bytes are read: "der" when they begin with 0x30 (a DER SEQUENCE) and
#: "pem" otherwise, or as said.
Format = Literal["auto", "pem", "der"]

_FORMATS = get_args(Format)
_DER_START = b"0"  # 0x30, a DER SEQUENCE


def key_hash(source: KeySource, *, format: Format = "auto") -> bytes:
    """The 16-byte key hash of an RSA public key.

    `source` is one of:
      - a key file's path (str or os.PathLike): PEM text, whose first
        "PUBLIC KEY" block counts and must hold an RSA key;
      - the key in memory (bytes, bytearray, memoryview, or any other object
        with the buffer protocol, whatever its layout): PEM text, or a DER
        SubjectPublicKeyInfo;
      - a file object opened in binary mode ("rb"), read from where it
        stands to its end (at most KEY_FILE_LIMIT bytes) as its bytes;
      - a key object of the cryptography package: an RSA public key
        (public_numbers()), or anything that gives one by public_key(),
        such as an RSA private key or a certificate.
    With format="auto" bytes that begin with 0x30 (a DER SEQUENCE) are DER,
    all others PEM; give format="pem" or "der" to say which. PKCS #1 blocks,
    private keys and certificates are not read from bytes or files (the
    varnel-keyhash tool reads them).

        >>> with open("examples/example-public-key.pem", "rb") as file:
        ...     pem = file.read()
        >>> key_hash(pem) == key_hash(bytearray(pem), format="pem") == key_hash(memoryview(pem)[:])
        True

    Raises NoRsaKeyError, EncryptedKeyError, ModulusTooShortError and
    ModulusTooLongError (ValueError); for files CannotOpenError (its subclass
    of the system's reason: KeyFileNotFoundError is a FileNotFoundError, ...),
    NotRegularFileError and TooLargeError (OSError); OpenSslError; TypeError
    and ValueError for arguments of the wrong type or value, TypeError also for
    a file object in text mode.
    """
    return _output_of(_HASH, source, format)


def key_block(source: KeySource, *, format: Format = "auto") -> bytes:
    """The 276-byte public key block of the key in `source` (see key_hash).

    Its SHA-256 digest begins with the key hash:

        >>> import hashlib
        >>> block = key_block("examples/example-public-key.pem")
        >>> hashlib.sha256(block).digest()[:16] == key_hash("examples/example-public-key.pem")
        True

    Raises as key_hash does.
    """
    return _output_of(_BLOCK, source, format)


def key_hash_from_modulus(n: int) -> bytes:
    """The 16-byte key hash of the RSA modulus `n`.

        >>> from cryptography.hazmat.primitives.serialization import load_pem_public_key
        >>> with open("examples/example-public-key.pem", "rb") as file:
        ...     key = load_pem_public_key(file.read())
        >>> key_hash_from_modulus(key.public_numbers().n) == key_hash(key)
        True

    Raises ModulusTooShortError (n not above 2^2020, 0 included),
    ModulusTooLongError (more than 2048 bits), OpenSslError; TypeError for a
    non-int, ValueError for a negative n.
    """
    lib = _library.loaded or _library.load()
    return _from_modulus(lib, lib.hash, n)


def key_block_from_modulus(n: int) -> bytes:
    """The 276-byte public key block of the RSA modulus `n`; raises as key_hash_from_modulus."""
    lib = _library.loaded or _library.load()
    return _from_modulus(lib, lib.block, n)


def key_hash_pkcs11(uri: str) -> bytes:
    """The 16-byte key hash of the RSA key in a PKCS #11 token (a smart card,
    an HSM) that `uri` names: a pkcs11: URI (RFC 7512), such as
    "pkcs11:token=signing;object=firmware;type=public".

    The modules are those registered with p11-kit, or the one that the URI's
    module-path or module-name names; p11-kit is loaded at the first such
    call only. A public key, a private key or a certificate gives the key's
    modulus; a private object is read only after a login with the URI's
    pin-value or pin-source (a file). Nothing is prompted for and the PIN is
    not kept. Refusals: NoMatchError (a LookupError), AmbiguousKeyError (the
    URI matches objects of more than one key), TokenError (an OSError: a
    module or token that failed or did not answer within 30 seconds),
    BadUriError, UnsupportedError (no p11-kit, or Windows), and those of a key
    without a key hash, as for files.
    """
    return _from_uri(_HASH, uri)


def key_block_pkcs11(uri: str) -> bytes:
    """The 276-byte public key block of the RSA key that a pkcs11: URI names (as key_hash_pkcs11)."""
    return _from_uri(_BLOCK, uri)


def version() -> str:
    """The release of the C library that was found, e.g. "1.0.0.0" (__version__ is this module's)."""
    return (_library.loaded or _library.load()).version


def build_date() -> str:
    """When the C library was built, in UTC: "Tuesday May 11th 2021, 04:05:48 UTC"."""
    return (_library.loaded or _library.load()).build_date


# --- the one path of every call ---------------------------------------------------

_HASH = "hash"
_BLOCK = "block"

if sys.platform == "win32":
    def _native_path(path: str) -> str:
        return path  # the _w functions take UTF-16
else:
    _FS_ENCODING, _FS_ERRORS = sys.getfilesystemencoding(), sys.getfilesystemencodeerrors()

    def _native_path(path: str) -> bytes:
        return path.encode(_FS_ENCODING, _FS_ERRORS)  # os.fsencode, without its checks


def _output_of(kind: str, source: KeySource, format: Format) -> bytes:
    lib = _library.loaded or _library.load()
    output = lib.hash if kind is _HASH else lib.block
    kind_of_source = source.__class__
    if kind_of_source is bytes and format == "auto":
        # The fast path: bytes as they are, straight to the C library.
        out = output.buffer()
        status = (output.der if source[:1] == _DER_START else output.pem)(source, len(source), out)
        if not status:
            return out.raw
        raise lib.error(status)
    if format not in _FORMATS:
        raise ValueError(f"format must be one of {', '.join(_FORMATS)}, not {format!r}")
    if kind_of_source is str:
        return _from_path(lib, output, source, format)
    reader = _READERS.get(kind_of_source) or _reader_for(source)
    return reader(lib, output, source, format)


def _from_uri(kind: str, uri: str) -> bytes:
    if not isinstance(uri, str):
        raise TypeError(f"a pkcs11: URI is str, not {type(uri).__name__}")
    # The C library takes text that ends at its first zero: the rest of the
    # URI would be dropped, and another object found.
    if "\0" in uri:
        raise ValueError("embedded null character in URI")
    lib = _library.loaded or _library.load()
    output = lib.hash if kind is _HASH else lib.block
    out = output.buffer()
    status = output.pkcs11(uri.encode("utf-8"), out)
    if not status:
        return out.raw
    raise lib.error(status)


def _reader_for(source: object):
    """The function that reads `source`, by its type: remembered for the type
    where the type alone decides (not an attribute of this one object)."""
    kind_of_source = type(source)
    if isinstance(source, (str, os.PathLike)):
        reader = _from_path
    elif _has_buffer(source):
        reader = _from_buffer
    elif any(hasattr(source, name) for name in _KEY_METHODS):
        reader = _from_key_object
        if not any(hasattr(kind_of_source, name) for name in _KEY_METHODS):
            return reader
    elif hasattr(source, "read"):
        reader = _from_file_object
        if not hasattr(kind_of_source, "read"):
            return reader
    else:
        raise TypeError("a key source is a path (str, os.PathLike), bytes-like, a binary file object or a key "
                        f"object of the cryptography package, not {kind_of_source.__name__}")
    _READERS[kind_of_source] = reader
    return reader


def _has_buffer(source: object) -> bool:
    try:
        memoryview(source).release()
    except TypeError:
        return False
    return True


def _from_path(lib: _library.Library, output: _library.Output, source: Union[str, os.PathLike],
               format: Format) -> bytes:
    if format == "der":
        raise ValueError("a key file is read as PEM; read a DER file's bytes and pass them")
    path = source if source.__class__ is str else os.fspath(source)
    if not isinstance(path, str):
        raise TypeError("a path must be str or a str os.PathLike; bytes are key data")
    # The C library takes a path that ends at its first zero: the rest
    # would be dropped and another file read. open() refuses it too.
    if "\0" in path:
        raise ValueError("embedded null character in path")
    out = output.buffer()
    status = output.file(_native_path(path), out)
    if not status:
        return out.raw
    raise lib.file_error(status, path)


def _from_buffer(lib: _library.Library, output: _library.Output, data: object, format: Format,
                 filename: object = None) -> bytes:
    out = output.buffer()
    status = _call_on_buffer(output, data, format, out)
    if not status:
        return out.raw
    raise lib.error(status, filename)


def _call_on_buffer(output: _library.Output, data: object, format: Format, out: object) -> int:
    """The status of the PEM or DER function on the bytes of `data` (any
    object with the buffer protocol), which is read where it lies when it is
    writable and contiguous, and copied otherwise. Holds nothing of `data` once
    it returns, also when the call fails: the caller's bytearray can be
    resized again in its except block."""
    if isinstance(data, bytes):
        return _call_on_bytes(output, data, data, format, out)
    with memoryview(data) as view:
        if view.readonly or not view.c_contiguous or view.nbytes == 0:
            copy = view.tobytes()
            return _call_on_bytes(output, copy, copy, format, out)
        with view.cast("B") as octets:
            pointer = (ctypes.c_char * octets.nbytes).from_buffer(octets)
            try:
                return _call_on_bytes(output, pointer, octets, format, out)
            finally:
                del pointer  # its export of `octets` ends before the view is released


def _call_on_bytes(output: _library.Output, pointer: object, octets: object, format: Format, out: object) -> int:
    if format == "auto":
        # The first byte of the bytes themselves, whatever the view's layout.
        format = "der" if len(octets) and octets[0] == _DER_START[0] else "pem"
    function = output.der if format == "der" else output.pem
    return function(pointer, len(octets), out)


def _from_key_object(lib: _library.Library, output: _library.Output, source: object, format: Format) -> bytes:
    # Duck typing, so that the cryptography package is never imported here:
    # an RSA public key gives its numbers, the rest (private keys,
    # certificates, requests) their public key.
    if format != "auto":
        raise ValueError("format says how bytes are read; a key object is read by its modulus")
    numbers = getattr(source, "public_numbers", None)
    if numbers is None:
        public_key = getattr(source, "public_key", None)
        numbers = getattr(public_key(), "public_numbers", None) if public_key is not None else None
    n = getattr(numbers(), "n", None) if numbers is not None else None
    if not isinstance(n, int):  # EC, Ed25519, DSA, ...: no modulus
        raise lib.error(Status.NO_RSA_KEY)
    return _from_modulus(lib, output, n)


_KEY_METHODS = ("public_numbers", "public_key", "public_bytes")
# The reader of each type of source that was met, but str's (_reader_for).
_READERS = {bytes: _from_buffer, bytearray: _from_buffer, memoryview: _from_buffer}


def _from_file_object(lib: _library.Library, output: _library.Output, file: object, format: Format) -> bytes:
    name = getattr(file, "name", None)
    filename = name if isinstance(name, (str, bytes)) else None
    if isinstance(file, io.TextIOBase):
        raise TypeError(f"the file object {filename or file!r} is in text mode: open the key file in binary "
                        "mode ('rb')")
    data = _read_within_limit(lib, file, filename)
    return _from_buffer(lib, output, data, format, filename)


def _read_within_limit(lib: _library.Library, file: object, filename: object) -> bytes:
    """What is left of `file`, read as hashlib.file_digest reads a file
    object, but never more than KEY_FILE_LIMIT bytes: TooLargeError for more."""
    chunks = []
    left = KEY_FILE_LIMIT + 1
    while left > 0:
        chunk = file.read(min(left, 1 << 16))
        if chunk is None:
            raise BlockingIOError("the file object is non-blocking and has no data now")
        if isinstance(chunk, str):
            raise TypeError("the file object gives text: open the key file in binary mode ('rb')")
        if not chunk:
            return b"".join(chunks)
        chunks.append(chunk)
        left -= len(chunk)
    raise lib.error(Status.TOO_LARGE, filename)


def _from_modulus(lib: _library.Library, output: _library.Output, n: int) -> bytes:
    if n.__class__ is not int and (isinstance(n, bool) or not isinstance(n, int)):
        raise TypeError(f"the modulus is an int, not {type(n).__name__}")
    if n < 0:
        raise ValueError("the modulus cannot be negative")
    data = n.to_bytes((n.bit_length() + 7) // 8, "big")
    out = output.buffer()
    status = output.modulus(data, len(data), out)
    if not status:
        return out.raw
    raise lib.error(status)
