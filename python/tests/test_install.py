# SPDX-License-Identifier: Apache-2.0
"""Where the module finds the C library, and the module installed as users
install it: its wheel in a fresh virtual environment, offline. (The README's
pip line itself is run, as written, by the doc-examples test.)"""

import ctypes.util
import importlib.util
import os
import shutil
import subprocess
import sys

import pytest

import check_wheel
from keydata import LIBRARY, PRINT_HASH, SOURCE, expected_hash, plain_environment, run_python


@pytest.mark.skipif(not LIBRARY or sys.platform == "win32", reason="needs the library's file in VARNEL_C_LIBRARY")
def test_the_library_is_found_by_variable_beside_the_module_and_by_its_soname(tmp_path):
    expected = expected_hash("rsa2048.pem") + "\n"
    plain = plain_environment()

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
        f"varnel.LibraryError: {other} is not libVarnel's C library (libvarnel-c): it has no function "
        f"varnel_key_hash_file; name libvarnel-c's file in VARNEL_C_LIBRARY"), failed.stderr


@pytest.mark.skipif(not LIBRARY or sys.platform == "win32", reason="needs the library's file in VARNEL_C_LIBRARY")
def test_the_wheel_installs_offline_into_a_fresh_virtual_environment(tmp_path):
    # Looked for, not imported: setuptools changes distutils where it is imported.
    for module in ("build", "setuptools", "wheel", "venv", "ensurepip"):
        if importlib.util.find_spec(module) is None:
            pytest.skip(f"no {module} for {sys.executable}")
    # Without the source's module on PYTHONPATH: pip would take a varnel.egg-info
    # there (a package build leaves one) for the module installed already.
    offline = {name: value for name, value in os.environ.items() if name != "PYTHONPATH"}
    offline.update(PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    built = subprocess.run([sys.executable, str(SOURCE / "scripts" / "python-wheel.py"), str(tmp_path / "dist")],
                           env=offline, capture_output=True, text=True)
    assert built.returncode == 0, built.stdout + built.stderr
    wheel = built.stdout.strip()
    assert os.path.basename(wheel) == f"varnel-{check_wheel.module_version()}-py3-none-any.whl"
    assert check_wheel.faults_of(wheel) == []

    environment = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", str(environment)], check=True, env=offline)
    python = environment / "bin" / "python"
    installed = subprocess.run([str(python), "-m", "pip", "install", wheel], env=offline,
                               capture_output=True, text=True)
    assert installed.returncode == 0, installed.stdout + installed.stderr

    # The installed module finds the system's library by its SONAME.
    system = tmp_path / "lib"
    system.mkdir()
    shutil.copy(LIBRARY, system / "libvarnel-c.so.1")
    code = PRINT_HASH + "; import importlib.metadata; print(importlib.metadata.version('varnel'), varnel.__file__)"
    run = dict(plain_environment(), LD_LIBRARY_PATH=str(system))
    del run["PYTHONPATH"]
    found = run_python(code, run, cwd=tmp_path, python=python)
    assert found.returncode == 0, found.stderr
    printed_hash, release, location = found.stdout.split()
    assert (printed_hash, release) == (expected_hash("rsa2048.pem"), check_wheel.module_version())
    assert location.startswith(str(environment))
