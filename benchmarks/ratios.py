#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Prints the ratio tables of a varnel_benchmarks run.

    ratios.py [--check] [--instructions FILE] [--paired FILE] RESULTS.json [MORE.json ...]

The results are Google Benchmark's JSON output, run with repetitions; the
median of each benchmark is used. The --instructions FILE holds lines
"STEP THREADS INSTRUCTIONS": the instructions of one call of STEP while
THREADS threads make such calls, from callgrind. The --paired FILE holds the
lines of varnel_benchmarks --paired: "CALL FLOOR THREADS CALL-NS FLOOR-NS
WALL-RATIO CPU-RATIO", the call timed against its floor in alternating
phases, a line a run (the tables show the median of the runs). Exits with
status 1 when a goal is missed and --check is given.
"""

import json
import sys

# Each call against the work it cannot do without: (call, step, floor, goal
# for instructions, goal for time, timed on every core as well). A goal of
# None is shown without one.
PAIRS = [
    ("getKeyHashFromBinaryKey", "Library/FromBuffer", "Floor/Essential", 1.01, 1.03, True),
    ("getKeyHashFromBinaryKey", "Library/FromBuffer", "Floor/EssentialRegistered", None, None, True),
    ("varnel_key_hash_pem", "C/Pem", "Floor/Essential", 1.01, 1.03, True),
    ("varnel_key_hash_pem", "C/Pem", "C/Der", 1.10, None, False),
    ("varnel_key_hash_modulus", "C/Modulus", "Floor/EssentialModulus", 1.01, 1.03, True),
    ("getKeyHash", "Library/FromFile", "Floor/FileEssential", 1.05, 1.05, False),
    ("varnel_key_hash_file", "C/File", "Floor/FileEssential", None, None, False),
    ("GeneratePublicKeyHashFromPublicKey", "Library/Generate", "Part/KeyHashRegistered", 1.05, 1.05, False),
    ("(the registration in a call)", "Floor/EssentialRegistered", "Floor/Essential", None, None, True),
]
FLOORS = {
    "Floor/Essential": "essential work from PEM",
    "Floor/EssentialRegistered": "essential work from PEM and the cipher registration",
    "Floor/EssentialModulus": "essential work from the modulus",
    "C/Der": "the same key from its DER (varnel_key_hash_der)",
    "Floor/FileEssential": "the key file read, then the essential work",
    "Part/KeyHashRegistered": "essential hash of a parsed key and the cipher registration",
}
STEPS = ["Floor/BareRead", "Floor/Essential", "Floor/EssentialRegistered", "Library/FromBuffer", "C/Pem",
         "C/Der", "Floor/EssentialModulus", "C/Modulus", "Floor/FileEssential", "Library/FromFile", "C/File",
         "Library/Generate", "Part/KeyHash", "Part/KeyHashRegistered", "Part/Registration", "Part/OpenSslReady",
         "Part/KeyHashText", "Part/Division", "Part/BlockAndDigest"]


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


def median(values):
    return sorted(values)[len(values) // 2] if values else None


def spread(values):
    """The range of several runs, after their median."""
    return f" [{min(values):.3f}–{max(values):.3f}]" if len(values) > 1 else ""


def read_table(path, parse):
    found = {}
    if path:
        with open(path) as f:
            for line in f:
                if line.strip():
                    key, value = parse(line.split())
                    found[key] = value
    return found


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
            return f"**{value:.3f}** (goal {goal:.2f})"
        return f"{value:.3f} (goal {goal:.2f})"


def option(argv, name):
    if name not in argv:
        return None
    i = argv.index(name)
    value = argv[i + 1]
    del argv[i:i + 2]
    return value


def main(argv):
    check = "--check" in argv
    argv = [a for a in argv if a != "--check"]
    instructions = read_table(option(argv, "--instructions"), lambda f: ((f[0], int(f[1])), int(f[2])))
    paired = {}
    path = option(argv, "--paired")
    if path:
        with open(path) as f:
            for line in f:
                if line.strip():
                    fields = line.split()
                    runs = paired.setdefault((fields[0], fields[1], int(fields[2])), ([], []))
                    runs[0].append(float(fields[5]))
                    runs[1].append(float(fields[6]))
    if not argv:
        sys.exit(__doc__)
    m = medians(argv)
    ns = {name: value[0] for name, value in m.items()}
    one = {name: count for (name, threads), count in instructions.items() if threads == 1}
    cores = max([threads for (_, threads) in instructions] + [threads for (_, _, threads) in paired] + [1])
    report = Report()

    print("One thread: medians in ns per call; instructions per call from callgrind")
    print()
    print("| step | ns per call | instructions |")
    print("|---|---:|---:|")
    for name in STEPS:
        if name in ns:
            print(f"| {name} | {ns[name]:.0f} | {one.get(name, '')} |")

    print()
    print(f"Each call against the work it cannot do without: instructions (callgrind) and time (the two in "
          f"alternating phases; the median of the runs, their range in brackets), on one thread and with one "
          f"thread on each of the {cores} cores; CPU time leaves out other programs and sleeping on locks")
    print()
    print("| call | against | instructions | instructions, every core | time | time, every core "
          "| CPU time, every core |")
    print("|---|---|---:|---:|---:|---:|---:|")
    for call, step, floor, goal_instructions, goal_time, every_core in PAIRS:
        cells = []
        for threads in (1, cores):
            if threads == 1 and cells:
                cells += ["-", "-", "-"]  # a machine of one core
                continue
            if threads > 1 and not every_core:
                cells += ["-", "-", "-"]
                continue
            a, b = instructions.get((step, threads)), instructions.get((floor, threads))
            walls, cpus = paired.get((step, floor, threads), ([], []))
            wall, cpu = median(walls), median(cpus)
            where = "" if threads == 1 else f" at {threads} threads"
            cells.append(report.ratio(f"{call} / {floor} instructions{where}", a / b if a and b else None,
                                      goal_instructions))
            cells.append(report.ratio(f"{call} / {floor} time{where}", wall, goal_time) + spread(walls))
            if threads > 1:
                cells.append(report.ratio("", cpu, None) + spread(cpus))
        instructions_one, time_one, instructions_all, time_all, cpu_all = cells
        print(f"| `{call}` | {FLOORS[floor]} | {instructions_one} | {instructions_all} | {time_one} | {time_all} "
              f"| {cpu_all} |")

    print()
    print("What libVarnel's calls add to the essential work, one thread")
    print()
    print("| part | ns per call | instructions | share of getKeyHashFromBinaryKey's instructions |")
    print("|---|---:|---:|---:|")
    whole = one.get("Library/FromBuffer")
    for name, label in (("Part/Registration", "cipher registration (the names looked up)"),
                        ("Part/OpenSslReady", "the check that OpenSSL is usable (openSslReady)"),
                        ("Part/KeyHashText", "the key hash buffer and the converter's text")):
        count = one.get(name)
        share = f"{count / whole:.4f}" if count and whole else "-"
        print(f"| {label} | {ns.get(name, 0):.0f} | {count if count else '-'} | {share} |")
    if "Floor/BareRead" in ns and "Library/FromBuffer" in ns:
        print(f"| (the PEM parse alone, for scale) | {ns['Floor/BareRead']:.0f} | {one.get('Floor/BareRead', '-')} "
              f"| {one['Floor/BareRead'] / whole if whole and 'Floor/BareRead' in one else 0:.4f} |")

    scaling = {}
    for name, (_, rate, threads) in m.items():
        if name.startswith("Scaling/"):
            scaling.setdefault(name.split("/")[1], {})[threads] = rate
    if scaling:
        names = sorted(scaling)
        print()
        print("Across threads: calls per second of all threads together (Google Benchmark, medians)")
        print()
        print("| threads |" + "".join(f" {name}/s |" for name in names))
        print("|---:|" + "---:|" * len(names))
        for t in sorted(next(iter(scaling.values()))):
            print(f"| {t} |" + "".join(f" {scaling[name].get(t, 0):.0f} |" for name in names))

    if report.missed:
        print()
        print("Goals missed: " + "; ".join(report.missed))
        if check:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
