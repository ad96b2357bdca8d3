# SPDX-License-Identifier: Apache-2.0
"""Finding and loading libvarnel-c, and the types of its functions."""

from __future__ import annotations

import ctypes
import ctypes.util
import functools
import os
import sys
from pathlib import Path
from typing import Iterator, List

# The environment variable that names the library file to load, and nothing else.
LIBRARY_VARIABLE = "VARNEL_C_LIBRARY"

if sys.platform == "win32":
    _NAMES = ["varnel-c.dll"]
elif sys.platform == "darwin":
    _NAMES = ["libvarnel-c.1.dylib"]
else:
    _NAMES = ["libvarnel-c.so.1"]  # the SONAME: no development link needed


class LibraryError(OSError):
    """libVarnel's C library was not found, or the file found is not that library."""


def _candidates() -> Iterator[str]:
    named = os.environ.get(LIBRARY_VARIABLE)
    if named:
        yield named
        return
    here = Path(__file__).resolve().parent
    for name in _NAMES:
        beside = here / name
        if beside.exists():
            yield str(beside)
    # The system's library folders (and LD_LIBRARY_PATH), by name.
    yield from _NAMES
    found = ctypes.util.find_library("varnel-c")
    if found:
        yield found


def _function(library: ctypes.CDLL, file: str, name: str) -> ctypes._CFuncPtr:
    try:
        return getattr(library, name)
    except AttributeError:
        raise LibraryError(
            f"{file} is not libVarnel's C library (libvarnel-c): it has no function {name}; "
            f"name libvarnel-c's file in {LIBRARY_VARIABLE}") from None


def _declare(library: ctypes.CDLL, file: str) -> ctypes.CDLL:
    status = ctypes.c_int
    out = ctypes.c_char_p  # a buffer of the caller, written on success
    data = ctypes.c_void_p
    size = ctypes.c_size_t
    path = ctypes.c_wchar_p if sys.platform == "win32" else ctypes.c_char_p
    suffix = "_w" if sys.platform == "win32" else ""
    for kind in ("hash", "block"):
        _function(library, file, f"varnel_key_{kind}_file{suffix}").argtypes = [path, out]
        for source in ("pem", "der", "modulus"):
            _function(library, file, f"varnel_key_{kind}_{source}").argtypes = [data, size, out]
        for source in ("file" + suffix, "pem", "der", "modulus"):
            _function(library, file, f"varnel_key_{kind}_{source}").restype = status
    for name in ("varnel_version", "varnel_build_date"):
        _function(library, file, name).argtypes = []
        _function(library, file, name).restype = ctypes.c_char_p
    _function(library, file, "varnel_status_text").argtypes = [ctypes.c_int]
    _function(library, file, "varnel_status_text").restype = ctypes.c_char_p
    return library


@functools.lru_cache(maxsize=None)
def library() -> ctypes.CDLL:
    """The loaded C library; LibraryError naming every place tried when there is none."""
    tried: List[str] = []
    for candidate in _candidates():
        try:
            loaded = ctypes.CDLL(candidate)
        except OSError as error:
            tried.append(f"{candidate} ({error})")
            continue
        return _declare(loaded, candidate)
    raise LibraryError(
        "libVarnel's C library was not found: install it (Debian: libvarnel-c1), put it beside "
        f"the varnel module, or name it in {LIBRARY_VARIABLE}. Tried: " + "; ".join(tried))
