#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Prints the ratio tables of a varnel_benchmarks run.

    ratios.py [--check] [--instructions FILE] RESULTS.json [MORE.json ...]

The results are Google Benchmark's JSON output, run with repetitions; the
median of each benchmark is used. FILE holds lines "NAME INSTRUCTIONS" with
the instructions of one call, from callgrind. Exits with status 1 when a goal
is missed and --check is given.
"""

import json
import sys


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


def main(argv):
    check = "--check" in argv
    argv = [a for a in argv if a != "--check"]
    instructions = {}
    if "--instructions" in argv:
        i = argv.index("--instructions")
        with open(argv[i + 1]) as f:
            for line in f:
                name, count = line.split()
                instructions[name] = int(count)
        del argv[i:i + 2]
    paths = argv
    if not paths:
        sys.exit(__doc__)
    m = medians(paths)
    ns = {name: value[0] for name, value in m.items()}
    missed = []

    def row(label, value, goal=None):
        text = f"| {label:<58} | {value:>8.3f} |"
        if goal is not None:
            ok = value <= goal
            text += f" {'within' if ok else 'MISSED'} {goal:.2f} |"
            if not ok:
                missed.append(label)
        else:
            text += "             |"
        print(text)

    parts = ns["Part/AddCipher"] + ns["Part/Division"] + ns["Part/BlockAndDigest"]
    print("One thread: medians in ns per call; instructions per call from callgrind")
    print()
    print("| benchmark                      | ns per call | instructions |")
    print("|--------------------------------|------------:|-------------:|")
    for name in ("Floor/BareRead", "Floor/Mandatory", "Library/FromBuffer", "Floor/FileMandatory", "Library/FromFile",
                 "Library/Generate", "Part/MandatoryHash", "Part/AddCipher", "Part/Division",
                 "Part/BlockAndDigest", "Part/KeyHashText"):
        count = f"{instructions[name]:>12}" if name in instructions else " " * 12
        print(f"| {name:<30} | {ns[name]:>11.0f} | {count} |")
    print()
    print(f"| {'ratio':<58} | {'value':>8} | goal        |")
    print(f"|{'-' * 60}|{'-' * 10}|-------------|")
    row("getKeyHashFromBinaryKey / mandatory floor", ns["Library/FromBuffer"] / ns["Floor/Mandatory"], 1.05)
    row("getKeyHashFromBinaryKey / bare PEM_read_bio_RSA_PUBKEY", ns["Library/FromBuffer"] / ns["Floor/BareRead"])
    row("mandatory floor / bare PEM_read_bio_RSA_PUBKEY", ns["Floor/Mandatory"] / ns["Floor/BareRead"])
    row("getKeyHash (file) / getKeyHashFromBinaryKey (buffer)", ns["Library/FromFile"] / ns["Library/FromBuffer"])
    row("getKeyHash / mandatory floor of the file path", ns["Library/FromFile"] / ns["Floor/FileMandatory"], 1.05)
    row("GeneratePublicKeyHashFromPublicKey / mandatory hash", ns["Library/Generate"] / ns["Part/MandatoryHash"], 1.05)
    row("GeneratePublicKeyHashFromPublicKey / sum of its parts", ns["Library/Generate"] / parts)
    for part in ("AddCipher", "Division", "BlockAndDigest"):
        row(f"  share of {part} in GeneratePublicKeyHashFromPublicKey", ns["Part/" + part] / ns["Library/Generate"])
    row("share of the parse in getKeyHashFromBinaryKey", ns["Floor/BareRead"] / ns["Library/FromBuffer"])
    if instructions:
        i = instructions
        row("instructions: getKeyHashFromBinaryKey / mandatory floor",
            i["Library/FromBuffer"] / i["Floor/Mandatory"], 1.05)
        row("instructions: getKeyHash / mandatory floor of the file path",
            i["Library/FromFile"] / i["Floor/FileMandatory"], 1.05)
        row("instructions: GeneratePublicKeyHashFromPublicKey / mandatory hash",
            i["Library/Generate"] / i["Part/MandatoryHash"], 1.05)

    scaling = {}
    for name, (_, rate, threads) in m.items():
        if name.startswith("Scaling/"):
            scaling.setdefault(name.split("/")[1], {})[threads] = rate
    if scaling:
        print()
        print("Thread scaling: calls per second of all threads together, and the speed-up over one thread")
        print()
        print("| threads | bare read/s | mandatory/s | library/s | bare speed-up | library speed-up "
              "| library / bare scaling | library / mandatory scaling |")
        print("|--------:|------------:|------------:|----------:|--------------:|-----------------:"
              "|-----------------------:|----------------------------:|")
        bare, floor, lib = scaling["BareRead"], scaling["Mandatory"], scaling["FromBuffer"]
        for t in sorted(lib):
            bare_up, floor_up, lib_up = bare[t] / bare[1], floor[t] / floor[1], lib[t] / lib[1]
            vs_bare, vs_floor = lib_up / bare_up, lib_up / floor_up
            if vs_floor < 0.95:
                missed.append(f"scaling at {t} threads")
            print(f"| {t:>7} | {bare[t]:>11.0f} | {floor[t]:>11.0f} | {lib[t]:>9.0f} | {bare_up:>13.2f} "
                  f"| {lib_up:>16.2f} | {vs_bare:>22.3f} | {vs_floor:>27.3f} |")

    if missed:
        print()
        print("Goals missed: " + ", ".join(missed))
        if check:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
