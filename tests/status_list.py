#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Holds every list of the statuses to the one list, the core's table
(src/core/Status.cpp): the C enum in include/varnel.h.in, the status table of
docs/c-api.md, and the Python module's Status and exception classes. (The
tool's JSON reasons in docs/tool.md: ToolOptions.ThePageNamesTheStatusesAsJsonReasons.)

    status_list.py SOURCE_DIR

Prints each mismatch and exits 1 when there is any.
"""

import importlib.util
import re
import sys
from pathlib import Path


def core_table(source):
    """(value, code) of each status, in the table's order, which is their values'."""
    text = (source / "src/core/Status.cpp").read_text(encoding="utf-8")
    table = text[text.index("kStatusTable[kStatusCount] = {"):]
    table = table[:table.index("};")]
    return list(enumerate(re.findall(r'\{Status::\w+, "(\w+)"', table)))


def c_name(code):
    return "VARNEL_OK" if code == "ok" else "VARNEL_ERR_" + code.upper()


def header_enum(source):
    text = (source / "include/varnel.h.in").read_text(encoding="utf-8")
    enum = text[text.index("typedef enum varnel_status"):]
    enum = enum[:enum.index("} varnel_status;")]
    return [(int(value), name) for name, value in re.findall(r"\b(VARNEL_\w+) = (\d+)", enum)]


def c_api_table(source):
    text = (source / "docs/c-api.md").read_text(encoding="utf-8")
    return [(int(value), name) for value, name in re.findall(r"^\| (\d+) +\| `(VARNEL_\w+)` *\|", text, re.M)]


def python_module(source):
    path = source / "python/varnel/_errors.py"
    spec = importlib.util.spec_from_file_location("varnel_errors_under_test", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    source = Path(sys.argv[1])
    problems = []
    table = core_table(source)
    if not table or table[0] != (0, "ok"):
        problems.append(f"the core's table starts {table[:1]}, not with ok")
    expected = [(value, c_name(code)) for value, code in table]

    if header_enum(source) != expected:
        problems.append(f"include/varnel.h: {header_enum(source)} is not {expected}")
    if c_api_table(source) != expected:
        problems.append(f"docs/c-api.md: {c_api_table(source)} is not {expected}")

    errors = python_module(source)
    members = [(member.value, "VARNEL_" + ("" if member.name == "OK" else "ERR_") + member.name)
               for member in errors.Status]
    if members != expected:
        problems.append(f"python Status: {members} is not {expected}")
    for value, code in table[1:]:
        cls = errors._ERRORS.get(value)
        if cls is None or not issubclass(cls, errors.VarnelError):
            problems.append(f"python: no exception class for {code}")

    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print(f"{len(table)} statuses, one list")


if __name__ == "__main__":
    main()
