# SPDX-License-Identifier: Apache-2.0
"""The statuses of libvarnel-c, and one exception class for each refusal.

Each refusal keeps its VarnelError base and status, and is also what Python
raises for its kind of fault: the file statuses are OSError (with errno,
strerror and filename as open() sets them, and the class that the errno
gives: FileNotFoundError, PermissionError, ...), the statuses of a key's
content ValueError, as the loaders of the cryptography package raise.
"""

from __future__ import annotations

import enum
import os
from typing import Dict, Optional, Type, Union

#: A file's name as the caller gave it (str or bytes), or None for a key in memory.
FileName = Union[str, bytes, None]


class Status(enum.IntEnum):
    """Why a function of libvarnel-c did or did not write its output (varnel_status)."""

    OK = 0
    NULL_ARGUMENT = 1
    CANNOT_OPEN = 2
    NOT_REGULAR_FILE = 3
    TOO_LARGE = 4
    NO_RSA_KEY = 5
    ENCRYPTED = 6
    MODULUS_TOO_SHORT = 7
    MODULUS_TOO_LONG = 8
    OPENSSL = 9
    NO_MATCH = 10
    AMBIGUOUS = 11
    TOKEN_FAILURE = 12
    BAD_URI = 13
    UNSUPPORTED = 14


class VarnelError(Exception):
    """The C library gave no result: `status` says why, `text` in its words.

    `filename` names the key file (or the file object's file) when there is
    one, and the message names it too.
    """

    def __init__(self, status: int, text: str, filename: FileName = None,
                 error: Optional[int] = None, winerror: Optional[int] = None) -> None:
        if isinstance(self, OSError):
            # errno, strerror, filename (and winerror) as OSError keeps them.
            strerror = os.strerror(error) if error else text
            OSError.__init__(self, error, strerror, filename, winerror)
        else:
            super().__init__(text)
            self.filename = filename
        try:
            self.status: int = Status(status)
        except ValueError:  # a status of a newer library
            self.status = status
        self.text = text

    def __str__(self) -> str:
        if isinstance(self, OSError) and self.errno is not None:
            return OSError.__str__(self)  # "[Errno 2] No such file or directory: 'k.pem'"
        return self.text if self.filename is None else f"{self.text}: {self.filename!r}"

    def __reduce__(self):
        # Exception pickles self.args, which this constructor does not take:
        # give it what it takes.
        arguments = (self.status, self.text, self.filename,
                     getattr(self, "errno", None), getattr(self, "winerror", None))
        return type(self), arguments, self.__dict__


class NullArgumentError(VarnelError):
    """A required argument was null (the module's own checks should prevent this)."""


class CannotOpenError(VarnelError, OSError):
    """The key file cannot be opened or read, or its name names no file.

    `errno` says why, as the system said it; a missing file is also a
    FileNotFoundError, one that may not be read a PermissionError.
    """


class NotRegularFileError(VarnelError, OSError):
    """A directory (also an IsADirectoryError), FIFO, device or socket, or a Windows device name."""


class TooLargeError(VarnelError, OSError):
    """A key file or file object of more than 16 MiB (not read)."""


class NoRsaKeyError(VarnelError, ValueError):
    """No readable RSA public key in the input."""


class EncryptedKeyError(VarnelError, ValueError):
    """The key block is encrypted; no pass phrase is ever asked for."""


class ModulusTooShortError(VarnelError, ValueError):
    """The modulus is not above 2^2020 (a 1024-bit key, say): no key hash."""


class ModulusTooLongError(VarnelError, ValueError):
    """The modulus has more than 2048 bits (a 4096-bit key, say): no key hash."""


class OpenSslError(VarnelError):
    """OpenSSL failed (out of memory), or has been cleaned up already."""


class NoMatchError(VarnelError, LookupError):
    """No token, or no object in the tokens, matches the pkcs11: URI."""


class AmbiguousKeyError(VarnelError, ValueError):
    """The pkcs11: URI matches objects of more than one key: name one (object=, id=, token=)."""


class TokenError(VarnelError, OSError):
    """A PKCS #11 module did not load or start, a token failed or did not answer, or the login failed."""


class BadUriError(VarnelError, ValueError):
    """Not a pkcs11: URI that can be followed (RFC 7512)."""


class UnsupportedError(VarnelError, NotImplementedError):
    """Keys in tokens cannot be used here: no p11-kit, or a Windows DLL."""


# The refusals of a file that are also one of Python's own OSError classes.
class KeyFileNotFoundError(CannotOpenError, FileNotFoundError):
    """The key file does not exist (ENOENT)."""


class KeyFilePermissionError(CannotOpenError, PermissionError):
    """The key file may not be read (EACCES, EPERM)."""


class KeyFileNotADirectoryError(CannotOpenError, NotADirectoryError):
    """A part of the key file's path is a file, not a folder (ENOTDIR)."""


class KeyFileIsADirectoryError(NotRegularFileError, IsADirectoryError):
    """The key file's path names a directory (EISDIR)."""


_ERRORS: Dict[int, Type[VarnelError]] = {
    Status.NULL_ARGUMENT: NullArgumentError,
    Status.CANNOT_OPEN: CannotOpenError,
    Status.NOT_REGULAR_FILE: NotRegularFileError,
    Status.TOO_LARGE: TooLargeError,
    Status.NO_RSA_KEY: NoRsaKeyError,
    Status.ENCRYPTED: EncryptedKeyError,
    Status.MODULUS_TOO_SHORT: ModulusTooShortError,
    Status.MODULUS_TOO_LONG: ModulusTooLongError,
    Status.OPENSSL: OpenSslError,
    Status.NO_MATCH: NoMatchError,
    Status.AMBIGUOUS: AmbiguousKeyError,
    Status.TOKEN_FAILURE: TokenError,
    Status.BAD_URI: BadUriError,
    Status.UNSUPPORTED: UnsupportedError,
}

# The class of a refused file by the OSError class that Python gives its errno.
_FILE_ERRORS: Dict[Type[OSError], Type[VarnelError]] = {
    FileNotFoundError: KeyFileNotFoundError,
    PermissionError: KeyFilePermissionError,
    NotADirectoryError: KeyFileNotADirectoryError,
    IsADirectoryError: KeyFileIsADirectoryError,
}

for _class in (Status, *_ERRORS.values(), *_FILE_ERRORS.values(), VarnelError):
    _class.__module__ = "varnel"  # as they are imported; pickle finds them there


def error_for(status: int, text: str, filename: FileName = None,
              error: Optional[int] = None, winerror: Optional[int] = None) -> VarnelError:
    """The exception for a status other than OK. `error` is the errno of a
    refused file, `winerror` on Windows the system's own code."""
    kind = _ERRORS.get(status, VarnelError)
    if error and issubclass(kind, OSError):
        # The class that Python itself gives this errno, where it is one of this status.
        chosen = _FILE_ERRORS.get(type(OSError(error, "")), kind)
        kind = chosen if issubclass(chosen, kind) else kind
    return kind(status, text, filename, error, winerror)
