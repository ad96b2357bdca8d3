# SPDX-License-Identifier: Apache-2.0
"""Finding and loading libvarnel-c, and its functions with their types,
declared once: every call of the module goes through them."""

from __future__ import annotations

import ctypes
import ctypes.util
import errno
import os
import sys
import threading
from pathlib import Path
from typing import Iterator, List, Optional, Tuple

from ._errors import Status, VarnelError, error_for
from ._version import __version__

# The environment variable that names the library file to load, and nothing else.
LIBRARY_VARIABLE = "VARNEL_C_LIBRARY"

KEY_HASH_SIZE = 16
KEY_BLOCK_SIZE = 276


class LibraryError(OSError):
    """libVarnel's C library was not found, the file found is not that
    library, or it is of a release that this module was not made for."""


LibraryError.__module__ = "varnel"


def library_names(platform: str = sys.platform) -> List[str]:
    """The file names of the library on `platform`, as it is found by name."""
    if platform == "win32":
        return ["varnel-c.dll"]
    if platform == "darwin":
        return ["libvarnel-c.1.dylib"]
    return ["libvarnel-c.so.1"]  # the SONAME: no development link needed


def candidates(platform: str = sys.platform) -> Iterator[str]:
    """Where the library is looked for, in order: the file that
    VARNEL_C_LIBRARY names (and nothing else), the file beside this module
    (as a wheel carries it), the system's library folders by name."""
    named = os.environ.get(LIBRARY_VARIABLE)
    if named:
        yield named
        return
    here = Path(__file__).resolve().parent
    for name in library_names(platform):
        beside = here / name
        if beside.exists():
            yield str(beside)
    # The system's library folders (and LD_LIBRARY_PATH), by name.
    yield from library_names(platform)
    found = ctypes.util.find_library("varnel-c")
    if found:
        yield found


class Output:
    """The functions that write one output (the key hash or the block), and its size."""

    __slots__ = ("size", "buffer", "file", "pem", "der", "modulus", "pkcs11")

    def __init__(self, handle: ctypes.CDLL, file: str, kind: str, size: int) -> None:
        self.size = size
        self.buffer = ctypes.c_char * size  # a new, zeroed output buffer: self.buffer()
        out = self.buffer
        if sys.platform == "win32":
            self.file = _declare(handle, file, f"varnel_key_{kind}_file_w", [ctypes.c_wchar_p, out])
        else:
            self.file = _declare(handle, file, f"varnel_key_{kind}_file", [ctypes.c_char_p, out])
        # c_char_p takes bytes and a ctypes array over a caller's buffer as they are.
        data = [ctypes.c_char_p, ctypes.c_size_t, out]
        self.pem = _declare(handle, file, f"varnel_key_{kind}_pem", data)
        self.der = _declare(handle, file, f"varnel_key_{kind}_der", data)
        self.modulus = _declare(handle, file, f"varnel_key_{kind}_modulus", data)
        self.pkcs11 = _declare(handle, file, f"varnel_key_{kind}_pkcs11", [ctypes.c_char_p, out])


class Library:
    """The loaded C library: both outputs, the texts, and the system's reason of a refused file."""

    def __init__(self, handle: ctypes.CDLL, file: str) -> None:
        self.file = file
        self.hash = Output(handle, file, "hash", KEY_HASH_SIZE)
        self.block = Output(handle, file, "block", KEY_BLOCK_SIZE)
        self._status_text = _declare(handle, file, "varnel_status_text", [ctypes.c_int], ctypes.c_char_p)
        self.version = _declare(handle, file, "varnel_version", [], ctypes.c_char_p)().decode("ascii")
        self.build_date = _declare(handle, file, "varnel_build_date", [], ctypes.c_char_p)().decode("ascii")

    def status_text(self, status: int) -> str:
        return self._status_text(status).decode("ascii")

    def error(self, status: int, filename: object = None) -> VarnelError:
        """The exception of a refusal."""
        return error_for(status, self.status_text(status), filename)

    def file_error(self, status: int, path: str) -> VarnelError:
        """The exception of a refused key file; called right after the call
        that refused it, whose reason it reads."""
        error, winerror = _system_reason()
        if status != Status.CANNOT_OPEN:
            # No system call failed: the library refused the file by its own
            # rule. A directory is refused as open() refuses it.
            directory = status == Status.NOT_REGULAR_FILE and os.path.isdir(path)
            error, winerror = (errno.EISDIR if directory else None), None
        return error_for(status, self.status_text(status), path, error, winerror)


def _declare(handle: ctypes.CDLL, file: str, name: str, argtypes: list,
             restype: type = ctypes.c_int) -> ctypes._CFuncPtr:
    try:
        function = getattr(handle, name)
    except AttributeError:
        raise LibraryError(
            f"{file} is not libVarnel's C library (libvarnel-c): it has no function {name}; "
            f"name libvarnel-c's file in {LIBRARY_VARIABLE}") from None
    function.argtypes = argtypes
    function.restype = restype
    return function


if sys.platform == "win32":
    def _open(file: str) -> ctypes.CDLL:
        return ctypes.CDLL(file, use_last_error=True)

    def _system_reason() -> Tuple[Optional[int], Optional[int]]:
        # The system's code as the call left it; OSError makes the errno of it.
        winerror = ctypes.get_last_error()
        return OSError(None, "", None, winerror).errno, winerror
else:
    def _open(file: str) -> ctypes.CDLL:
        return ctypes.CDLL(file, use_errno=True)

    def _system_reason() -> Tuple[Optional[int], Optional[int]]:
        return ctypes.get_errno(), None

def _release_parts(release: str) -> Tuple[int, ...]:
    return tuple(int(part) for part in release.split("."))


def _check_release(library: Library) -> None:
    """This module calls what its own release of the C library has: a
    library of the same major release and at least its minor one has all of it."""
    try:
        found = _release_parts(library.version)
    except ValueError:
        found = ()
    wanted = _release_parts(__version__)
    if found[:1] != wanted[:1] or found[:2] < wanted[:2]:
        raise LibraryError(
            f"{library.file} is libVarnel's C library {library.version}, but this varnel module "
            f"({__version__}) needs release {wanted[0]}.{wanted[1]} or a later {wanted[0]}.x: install "
            f"the C library of its release, or name it in {LIBRARY_VARIABLE}")


#: The library once loaded (load() sets it); None before.
loaded: Optional[Library] = None
_loading = threading.Lock()


def load() -> Library:
    """The loaded C library, found and checked on the first call;
    LibraryError naming every place tried when there is none."""
    global loaded
    with _loading:
        if loaded is not None:
            return loaded
        tried: List[str] = []
        for candidate in candidates():
            try:
                handle = _open(candidate)
            except OSError as error:
                tried.append(f"{candidate} ({error})")
                continue
            library = Library(handle, candidate)
            _check_release(library)
            loaded = library
            return library
    raise LibraryError(
        "libVarnel's C library was not found: install it (Debian: libvarnel-c1), put it beside "
        f"the varnel module, or name it in {LIBRARY_VARIABLE}. Tried: " + "; ".join(tried))
