#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Prints the ratio tables of a varnel_benchmarks run.

    ratios.py [--check] [--instructions FILE] RESULTS.json [MORE.json ...]

The results are Google Benchmark's JSON output, run with repetitions; the
median of each benchmark is used. FILE holds lines "NAME THREADS INSTRUCTIONS"
with the instructions of one call of step NAME while THREADS threads make
such calls, from callgrind. Exits with status 1 when a goal is missed and
--check is given.
"""

import json
import sys

# Each call beside the essential work that it cannot do without, with the
# goals for instructions and for time.
PAIRS = [
    ("getKeyHashFromBinaryKey", "Library/FromBuffer", "Floor/Essential", "FromBuffer", "Essential", 1.01, 1.03),
    ("varnel_key_hash_pem", "C/Pem", "Floor/Essential", "CPem", "Essential", 1.01, 1.03),
    ("varnel_key_hash_modulus", "C/Modulus", "Floor/EssentialModulus", "CModulus", "EssentialModulus", 1.01, 1.03),
    ("getKeyHash", "Library/FromFile", "Floor/FileEssential", None, None, 1.05, 1.05),
    ("varnel_key_hash_file", "C/File", "Floor/FileEssential", None, None, None, None),
    ("GeneratePublicKeyHashFromPublicKey", "Library/Generate", "Part/KeyHash+Part/Registration", None, None,
     1.05, 1.05),
]
FLOOR_NAMES = {
    "Floor/Essential": "essential work from PEM",
    "Floor/EssentialModulus": "essential work from the modulus",
    "Floor/FileEssential": "the key file read, then the essential work",
    "Part/KeyHash+Part/Registration": "the essential hash of a parsed key and the cipher registration",
}
SINGLE = ["Floor/BareRead", "Floor/Essential", "Library/FromBuffer", "C/Pem", "Floor/EssentialModulus", "C/Modulus",
          "Floor/FileEssential", "Library/FromFile", "C/File", "Library/Generate", "Part/KeyHash",
          "Part/Registration", "Part/OpenSslReady", "Part/KeyHashText", "Part/Division", "Part/BlockAndDigest"]


def medians(paths):
    """run name -> (nanoseconds per call, items per second, threads)"""
    found = {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data["benchmarks"]:
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            if b.get("error_occurred"):
                sys.exit(f"{b['name']}: {b.get('error_message')}")
            scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
            found[b["run_name"]] = (b["real_time"] * scale, b.get("items_per_second"), b.get("threads", 1))
    return found


def read_instructions(path):
    """(step, threads) -> instructions per call"""
    counts = {}
    with open(path) as f:
        for line in f:
            name, threads, count = line.split()
            counts[(name, int(threads))] = int(count)
    return counts


def value_of(table, name):
    """A step's value, or the sum of steps joined by '+'; None when one is missing."""
    total = 0
    for part in name.split("+"):
        if part not in table:
            return None
        total += table[part]
    return total


class Report:
    def __init__(self):
        self.missed = []

    def ratio(self, label, value, goal):
        if value is None:
            return "-"
        if goal is None:
            return f"{value:.3f}"
        if value > goal:
            self.missed.append(label)
            return f"{value:.3f} MISSED ({goal:.2f})"
        return f"{value:.3f} (goal {goal:.2f})"


def main(argv):
    check = "--check" in argv
    argv = [a for a in argv if a != "--check"]
    instructions = {}
    if "--instructions" in argv:
        i = argv.index("--instructions")
        instructions = read_instructions(argv[i + 1])
        del argv[i:i + 2]
    if not argv:
        sys.exit(__doc__)
    m = medians(argv)
    ns = {name: value[0] for name, value in m.items()}
    one = {name: count for (name, threads), count in instructions.items() if threads == 1}
    report = Report()

    print("One thread: medians in ns per call; instructions per call from callgrind")
    print()
    print("| step                           | ns per call | instructions |")
    print("|--------------------------------|------------:|-------------:|")
    for name in SINGLE:
        if name not in ns:
            continue
        count = f"{one[name]:>12}" if name in one else " " * 12
        print(f"| {name:<30} | {ns[name]:>11.0f} | {count} |")

    print()
    print("Each call against the work it cannot do without (goals in brackets)")
    print()
    print("| call | against | instructions | time, one thread |")
    print("|---|---|---:|---:|")
    for call, step, floor, _, _, goal_instructions, goal_time in PAIRS:
        i_call, i_floor = value_of(one, step), value_of(one, floor)
        t_call, t_floor = value_of(ns, step), value_of(ns, floor)
        by_instructions = i_call / i_floor if i_call and i_floor else None
        by_time = t_call / t_floor if t_call and t_floor else None
        print(f"| `{call}` | {FLOOR_NAMES[floor]} "
              f"| {report.ratio(call + ' instructions', by_instructions, goal_instructions)} "
              f"| {report.ratio(call + ' time', by_time, goal_time)} |")

    print()
    print("What libVarnel's calls add to the essential work, one thread")
    print()
    print("| part | ns per call | instructions | share of getKeyHashFromBinaryKey (instructions) |")
    print("|---|---:|---:|---:|")
    whole = one.get("Library/FromBuffer")
    for name, label in (("Part/Registration", "cipher registration (the names looked up)"),
                        ("Part/OpenSslReady", "the check that OpenSSL is usable (openSslReady)"),
                        ("Part/KeyHashText", "the key hash buffer and the converter's text")):
        count = one.get(name)
        share = f"{count / whole:.4f}" if count and whole else "-"
        print(f"| {label} | {ns.get(name, 0):.0f} | {count if count else '-'} | {share} |")
    if "Floor/BareRead" in ns and "Library/FromBuffer" in ns:
        print(f"| (the PEM parse alone: share of the call's time) | {ns['Floor/BareRead']:.0f} "
              f"| {one.get('Floor/BareRead', '-')} | {ns['Floor/BareRead'] / ns['Library/FromBuffer']:.3f} |")

    scaling = {}
    for name, (_, rate, threads) in m.items():
        if name.startswith("Scaling/"):
            scaling.setdefault(name.split("/")[1], {})[threads] = rate
    if scaling:
        counts = sorted(scaling.get("Essential", {}))
        most = counts[-1] if counts else None
        print()
        print("Across threads: calls per second of all threads together, and each call's time against its floor's")
        print()
        header = "| threads |" + "".join(f" {name}/s |" for name in sorted(scaling)) + \
                 "".join(f" {call} time |" for call, _, _, step, floor, _, _ in PAIRS if step)
        print(header)
        print("|" + "---:|" * (header.count("|") - 1))
        for t in counts:
            row = f"| {t:>7} |" + "".join(f" {scaling[name].get(t, 0):.0f} |" for name in sorted(scaling))
            for call, _, _, step, floor, _, goal_time in PAIRS:
                if not step:
                    continue
                lib, base = scaling.get(step, {}).get(t), scaling.get(floor, {}).get(t)
                value = base / lib if lib and base else None
                row += f" {report.ratio(f'{call} time at {t} threads', value, goal_time if t == most else None)} |"
            print(row)

    many = sorted({threads for (_, threads) in instructions if threads > 1})
    for t in many:
        print()
        print(f"Instructions per call while {t} threads call at once (callgrind; it runs one thread at a time)")
        print()
        print("| call | against | instructions |")
        print("|---|---|---:|")
        at = {name: count for (name, threads), count in instructions.items() if threads == t}
        for call, step, floor, scaled, _, goal_instructions, _ in PAIRS:
            if not scaled:
                continue
            i_call, i_floor = value_of(at, step), value_of(at, floor)
            value = i_call / i_floor if i_call and i_floor else None
            print(f"| `{call}` | {FLOOR_NAMES[floor]} "
                  f"| {report.ratio(f'{call} instructions at {t} threads', value, goal_instructions)} |")

    if report.missed:
        print()
        print("Goals missed: " + ", ".join(report.missed))
        if check:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
