# SPDX-License-Identifier: Apache-2.0
"""The statuses of libvarnel-c, and one exception class for each refusal."""

from __future__ import annotations

import enum
from typing import Dict, Type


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


class VarnelError(Exception):
    """The C library gave no key hash: `status` says why, `text` in its words."""

    def __init__(self, status: int, text: str) -> None:
        super().__init__(text)
        try:
            self.status: int = Status(status)
        except ValueError:  # a status of a newer library
            self.status = status
        self.text = text

    def __reduce__(self):
        # BaseException pickles self.args, the text alone, which the
        # constructor does not take: give it what it takes.
        return type(self), (self.status, self.text), self.__dict__


class NullArgumentError(VarnelError):
    """A required argument was null (the module's own checks should prevent this)."""


class CannotOpenError(VarnelError):
    """The key file cannot be opened or read, or its name names no file."""


class NotRegularFileError(VarnelError):
    """A directory, FIFO, device or socket, or a Windows device name."""


class TooLargeError(VarnelError):
    """A key file of more than 16 MiB (not read)."""


class NoRsaKeyError(VarnelError):
    """No readable RSA public key in the input."""


class EncryptedKeyError(VarnelError):
    """The key block is encrypted; no pass phrase is ever asked for."""


class ModulusTooShortError(VarnelError):
    """The modulus is not above 2^2020 (a 1024-bit key, say): no key hash."""


class ModulusTooLongError(VarnelError):
    """The modulus has more than 2048 bits (a 4096-bit key, say): no key hash."""


class OpenSslError(VarnelError):
    """OpenSSL failed (out of memory), or has been cleaned up already."""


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
}


def error_for(status: int, text: str) -> VarnelError:
    """The exception for a status other than OK."""
    return _ERRORS.get(status, VarnelError)(status, text)
