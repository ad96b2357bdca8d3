# SPDX-License-Identifier: Apache-2.0
"""The key hash of RSA public keys, through libVarnel's C library (libvarnel-c).

The key hash of an RSA public key is 16 bytes: the first 16 bytes of the
SHA-256 digest of a 276-byte public key block, which holds the modulus N
(big-endian, from byte 0 of a 256-byte field) and Np = floor(2^2180 / N)
(big-endian, at the end of a 20-byte field). A key hash exists exactly for
moduli above 2^2020 and below 2^2048: every RSA key of 2021 to 2048 bits.

    >>> import varnel
    >>> varnel.key_hash("examples/example-public-key.pem").hex().upper()
    'A0DCA93F466BA209E3CF1E37A5564A9B'

Every function raises a subclass of VarnelError when the library gives no
result (NoRsaKeyError, ModulusTooShortError, CannotOpenError, ...), with the
library's status and text. The functions keep no state and may be called
from any thread.
"""

from __future__ import annotations

import ctypes
import os
import sys
from typing import Union

from ._errors import (
    CannotOpenError,
    EncryptedKeyError,
    ModulusTooLongError,
    ModulusTooShortError,
    NoRsaKeyError,
    NotRegularFileError,
    NullArgumentError,
    OpenSslError,
    Status,
    TooLargeError,
    VarnelError,
    error_for,
)
from ._library import LIBRARY_VARIABLE, LibraryError, library

__all__ = [
    "KEY_HASH_SIZE", "KEY_BLOCK_SIZE", "LIBRARY_VARIABLE", "LibraryError",
    "key_hash", "key_block", "key_hash_from_modulus", "key_block_from_modulus",
    "version", "build_date", "Status", "VarnelError", "NullArgumentError", "CannotOpenError",
    "NotRegularFileError", "TooLargeError", "NoRsaKeyError", "EncryptedKeyError",
    "ModulusTooShortError", "ModulusTooLongError", "OpenSslError",
]

KEY_HASH_SIZE = 16
KEY_BLOCK_SIZE = 276

#: A key file's path (str or os.PathLike), or the key itself in memory: bytes,
#: bytearray, memoryview or any other object with the buffer protocol.
KeySource = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview]
Format = str  # "auto", "pem" or "der"

_FORMATS = ("auto", "pem", "der")


def _raise_for(status: int) -> None:
    raise error_for(status, library().varnel_status_text(status).decode("ascii"))


def _call(function: str, *arguments: object, size: int) -> bytes:
    out = ctypes.create_string_buffer(size)
    status = getattr(library(), function)(*arguments, out)
    if status != Status.OK:
        _raise_for(status)
    return out.raw


def _call_on_buffer(kind: str, data: object, format: Format, out: ctypes.Array) -> int:
    """The status of varnel_key_<kind>_<format> on the bytes of `data` (any
    object with the buffer protocol), which is read where it lies when it is
    writable and contiguous, and copied otherwise. Holds nothing of `data` once
    it returns, also when the call fails: the caller's bytearray can be
    resized again in its except block."""
    if isinstance(data, bytes):
        return _call_status(kind, data, data, format, out)
    with memoryview(data) as view:
        if view.readonly or not view.c_contiguous or view.nbytes == 0:
            copy = view.tobytes()
            return _call_status(kind, copy, copy, format, out)
        with view.cast("B") as octets:
            pointer = (ctypes.c_char * octets.nbytes).from_buffer(octets)
            try:
                return _call_status(kind, pointer, octets, format, out)
            finally:
                del pointer  # its export of `octets` ends before the view is released


def _call_status(kind: str, pointer: object, octets: object, format: Format, out: ctypes.Array) -> int:
    length = len(octets)
    if format == "auto":
        # The first byte of the bytes themselves, whatever the view's layout.
        format = "der" if length and octets[0] == 0x30 else "pem"
    return getattr(library(), f"varnel_key_{kind}_{format}")(pointer, length, out)


def _from_source(kind: str, source: KeySource, format: Format) -> bytes:
    size = KEY_HASH_SIZE if kind == "hash" else KEY_BLOCK_SIZE
    if format not in _FORMATS:
        raise ValueError(f"format must be one of {', '.join(_FORMATS)}, not {format!r}")
    if isinstance(source, (str, os.PathLike)):
        if format == "der":
            raise ValueError("a key file is read as PEM; read a DER file's bytes and pass them")
        path = os.fspath(source)
        if isinstance(path, bytes):
            raise TypeError("a path must be str or a str os.PathLike; bytes are key data")
        # The C library takes a path that ends at its first zero: the rest
        # would be dropped and another file read. open() refuses it too.
        if "\0" in path:
            raise ValueError("embedded null character in path")
        if sys.platform == "win32":
            return _call(f"varnel_key_{kind}_file_w", path, size=size)
        return _call(f"varnel_key_{kind}_file", os.fsencode(path), size=size)
    try:
        memoryview(source).release()
    except TypeError:
        raise TypeError(f"a key source is a path (str, os.PathLike) or bytes-like, not {type(source).__name__}") from None
    out = ctypes.create_string_buffer(size)
    status = _call_on_buffer(kind, source, format, out)
    if status != Status.OK:
        _raise_for(status)
    return out.raw


def key_hash(source: KeySource, *, format: Format = "auto") -> bytes:
    """The 16-byte key hash of an RSA public key.

    `source` is a key file's path (str or os.PathLike: PEM text, in which the
    first "PUBLIC KEY" block holding an RSA key counts), or the key in memory
    (bytes, bytearray, memoryview, or any other object with the buffer
    protocol, whatever its layout): PEM text, or a DER SubjectPublicKeyInfo.
    With format="auto" bytes that begin with 0x30 (a DER SEQUENCE) are DER,
    all others PEM; give format="pem" or "der" to say which. PKCS #1 blocks,
    private keys and certificates are not read (the varnel-keyhash tool reads
    them).

    Raises NoRsaKeyError, EncryptedKeyError, ModulusTooShortError,
    ModulusTooLongError; for files also CannotOpenError, NotRegularFileError,
    TooLargeError (over 16 MiB); OpenSslError; TypeError and ValueError for
    arguments of the wrong type or value.
    """
    return _from_source("hash", source, format)


def key_block(source: KeySource, *, format: Format = "auto") -> bytes:
    """The 276-byte public key block of the key in `source` (see key_hash).

    Its SHA-256 digest begins with the key hash. Raises as key_hash does.
    """
    return _from_source("block", source, format)


def _modulus_bytes(n: int) -> bytes:
    if isinstance(n, bool) or not isinstance(n, int):
        raise TypeError(f"the modulus is an int, not {type(n).__name__}")
    if n < 0:
        raise ValueError("the modulus cannot be negative")
    return n.to_bytes((n.bit_length() + 7) // 8, "big")


def key_hash_from_modulus(n: int) -> bytes:
    """The 16-byte key hash of the RSA modulus `n`.

    Raises ModulusTooShortError (n not above 2^2020, 0 included),
    ModulusTooLongError (more than 2048 bits), OpenSslError; TypeError for a
    non-int, ValueError for a negative n.
    """
    data = _modulus_bytes(n)
    return _call("varnel_key_hash_modulus", data, len(data), size=KEY_HASH_SIZE)


def key_block_from_modulus(n: int) -> bytes:
    """The 276-byte public key block of the RSA modulus `n`; raises as key_hash_from_modulus."""
    data = _modulus_bytes(n)
    return _call("varnel_key_block_modulus", data, len(data), size=KEY_BLOCK_SIZE)


def version() -> str:
    """The release of the C library, e.g. "1.0.0.0"."""
    return library().varnel_version().decode("ascii")


def build_date() -> str:
    """When the C library was built, in UTC: "Tuesday May 11th 2021, 04:05:48 UTC"."""
    return library().varnel_build_date().decode("ascii")
