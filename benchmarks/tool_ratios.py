#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Prints the table of the tool's cost per key against the library's.

    tool_ratios.py [--check] TOOL.json PYTHON.txt [PROCESS.txt]

TOOL.json is varnel_tool_benchmarks' Google Benchmark output, run with
repetitions (medians are used); PYTHON.txt holds lines "FORM NS" from
python_keyhash.py; PROCESS.txt lines "FORM NS" of whole runs of the tool and
of the Python script over every file of a form, per key. Exits with status 1
when a goal is missed and --check is given.
"""

import json
import sys

# The tool's cost per key may be this many times getKeyHash's.
GOALS = {"public-pem": 1.5}
OTHER_GOAL = 2.0


def medians(path):
    with open(path) as f:
        data = json.load(f)
    found = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        if b.get("error_occurred"):
            sys.exit(f"{b['name']}: {b.get('error_message')}")
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        found[b["run_name"]] = b["real_time"] * scale
    return found


def pairs(path):
    found = {}
    if path:
        with open(path) as f:
            for line in f:
                name, value = line.split()
                found[name] = float(value)
    return found


def main(argv):
    check = "--check" in argv
    argv = [a for a in argv if a != "--check"]
    if len(argv) < 2:
        sys.exit(__doc__)
    ns = medians(argv[0])
    python = pairs(argv[1])
    process = pairs(argv[2] if len(argv) > 2 else None)
    library = ns["Library/getKeyHash"]
    missed = []
    print(f"getKeyHash: {library / 1000:.1f} µs per call (public-pem files)")
    print()
    print("| form              | tool µs/key | tool / getKeyHash | goal | Python µs/key "
          "| tool process µs/key | Python process µs/key |")
    print("|-------------------|------------:|------------------:|-----:|--------------:"
          "|--------------------:|----------------------:|")
    for name in sorted(n for n in ns if n.startswith("Tool/")):
        form = name.split("/", 1)[1]
        ratio = ns[name] / library
        goal = GOALS.get(form, OTHER_GOAL)
        if ratio > goal:
            missed.append(form)

        def us(table, key):
            return f"{table[key] / 1000:.1f}" if key in table else "-"

        print(f"| {form:<17} | {ns[name] / 1000:>11.1f} | {ratio:>17.2f} | {goal:>4.1f} "
              f"| {us(python, form):>13} | {us(process, 'tool/' + form):>19} "
              f"| {us(process, 'python/' + form):>21} |")
    if missed:
        print()
        print("Goals missed: " + ", ".join(missed))
        if check:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
