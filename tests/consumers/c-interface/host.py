# SPDX-License-Identifier: Apache-2.0
"""A Python host of libvarnel-c through the varnel module: prints what host.c
prints, for the same arguments, but for the calls that only C can make."""

import sys

import varnel


def result(kind, index, call):
    try:
        return f"{kind} {index} {call().hex().upper()}"
    except varnel.VarnelError as error:
        return f"{kind} {index} status {int(error.status)}"


def main():
    print(f"libvarnel-c {varnel.version()}")
    try:
        varnel.key_hash_from_modulus(0)
    except varnel.ModulusTooShortError as error:
        print(f"empty-modulus {int(error.status)}")
    for index, path in enumerate(sys.argv[1:], start=1):
        print(result("file", index, lambda: varnel.key_hash(path)))
        try:
            with open(path, "rb") as file:
                data = file.read()
        except OSError:
            continue
        print(result("pem", index, lambda: varnel.key_hash(data, format="pem")))


if __name__ == "__main__":
    main()
