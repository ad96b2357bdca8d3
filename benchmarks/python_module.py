#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""The varnel module against a bare ctypes call of the same C function and
against a script of Python's cryptography package, side by side in one
process over the same key files: prints a table of microseconds per key and
the ratios.

    python_module.py --library LIBVARNEL_C --work DIR [--files 10000] [--repetitions 5]

The files (DIR/python-inputs/NNNNN.pem, 2048-bit RSA public keys, 16 keys in turn)
are made once with Debian's python3-cryptography. Each way runs over all
files REPETITIONS times, the ways interleaved at random; the table gives the
medians. Every way gives the same hash of every file, which is checked
first.
"""

import argparse
import ctypes
import hashlib
import os
import random
import statistics
import sys
import time

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import rsa

HERE = os.path.dirname(os.path.abspath(__file__))


def make_files(folder, count, keys=16):
    stamp = os.path.join(folder, f".made-{count}")
    if not os.path.exists(stamp):
        print(f"--- making {count} key files", flush=True)
        os.makedirs(folder, exist_ok=True)
        pems = [rsa.generate_private_key(65537, 2048).public_key().public_bytes(
            serialization.Encoding.PEM, serialization.PublicFormat.SubjectPublicKeyInfo) for _ in range(keys)]
        for number in range(count):
            with open(os.path.join(folder, f"{number:05}.pem"), "wb") as file:
                file.write(pems[number % keys])
        open(stamp, "w").close()
    return [os.path.join(folder, f"{number:05}.pem") for number in range(count)]


def python_key_hash(n):
    """The ten lines a user would otherwise write (benchmarks/python_keyhash.py)."""
    np = (1 << 2180) // n
    block = n.to_bytes((n.bit_length() + 7) // 8, "big").ljust(256, b"\0") + np.to_bytes(20, "big")
    return hashlib.sha256(block).digest()[:16]


def ways(library, varnel):
    """name: (kind of input, function of one input giving the 16 bytes)."""
    bare = ctypes.CDLL(library)
    out_type = ctypes.c_char * 16
    pem_function = bare.varnel_key_hash_pem
    pem_function.argtypes = [ctypes.c_char_p, ctypes.c_size_t, out_type]
    file_function = bare.varnel_key_hash_file
    file_function.argtypes = [ctypes.c_char_p, out_type]

    def bare_bytes(data):
        out = out_type()
        if pem_function(data, len(data), out):
            raise ValueError("refused")
        return out.raw

    def bare_path(path):
        out = out_type()
        if file_function(os.fsencode(path), out):
            raise ValueError("refused")
        return out.raw

    def script_bytes(data):
        return python_key_hash(serialization.load_pem_public_key(data).public_numbers().n)

    def script_path(path):
        with open(path, "rb") as file:
            return script_bytes(file.read())

    return {
        "bare ctypes, bytes": ("bytes", bare_bytes),
        "key_hash(bytes)": ("bytes", varnel.key_hash),
        "cryptography script, bytes": ("bytes", script_bytes),
        "bare ctypes, path": ("path", bare_path),
        "key_hash(path)": ("path", varnel.key_hash),
        "cryptography script, path": ("path", script_path),
        "key_hash(key object)": ("key", varnel.key_hash),
        "plain Python, public_numbers().n": ("key", lambda key: python_key_hash(key.public_numbers().n)),
    }


RATIOS = [
    ("key_hash(bytes) / bare ctypes", "key_hash(bytes)", "bare ctypes, bytes", "at most 1.10"),
    ("key_hash(path) / bare ctypes", "key_hash(path)", "bare ctypes, path", ""),
    ("cryptography script / key_hash, bytes", "cryptography script, bytes", "key_hash(bytes)", "at least 1.5"),
    ("cryptography script / key_hash, path", "cryptography script, path", "key_hash(path)", "at least 1.5"),
    ("plain Python / key_hash, key object", "plain Python, public_numbers().n", "key_hash(key object)",
     "at least 1.0"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--library", required=True, help="libvarnel-c's file")
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--work", required=True, help="where the key files are made")
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()
    os.environ["VARNEL_C_LIBRARY"] = args.library
    sys.path.insert(0, os.path.join(HERE, "..", "python"))
    import varnel

    paths = make_files(os.path.join(args.work, "python-inputs"), args.files)
    inputs = {"path": paths}
    inputs["bytes"] = [open(path, "rb").read() for path in paths]
    inputs["key"] = [serialization.load_pem_public_key(data) for data in inputs["bytes"]]
    table = ways(args.library, varnel)
    expected = [python_key_hash(key.public_numbers().n) for key in inputs["key"]]
    for name, (kind, function) in table.items():
        if [function(source) for source in inputs[kind]] != expected:
            sys.exit(f"{name} gives other hashes than the plain computation")

    runs = {name: [] for name in table}
    order = [name for name in table for _ in range(args.repetitions)]
    random.shuffle(order)
    for name in order:
        kind, function = table[name]
        sources = inputs[kind]
        start = time.perf_counter_ns()
        for source in sources:
            function(source)
        runs[name].append((time.perf_counter_ns() - start) / len(sources) / 1000)
    median = {name: statistics.median(times) for name, times in runs.items()}

    print(f"\n{args.files} files of 2048-bit RSA public keys (PEM), {args.repetitions} runs each, medians; "
          f"Python {sys.version.split()[0]}, libvarnel-c {varnel.version()}\n")
    print("| way | µs/key |\n|---|---:|")
    for name, value in median.items():
        print(f"| {name} | {value:.2f} |")
    print("\n| ratio | value | goal |\n|---|---:|---|")
    for label, over, under, goal in RATIOS:
        print(f"| {label} | {median[over] / median[under]:.2f} | {goal} |")


if __name__ == "__main__":
    main()
