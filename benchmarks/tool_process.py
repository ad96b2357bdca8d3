#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The whole varnel-keyhash process against sha256sum at its own job.

    tool_process.py --tool EXE --benchmarks EXE --inputs FOLDER [--check]

Three measures, each with its goal:

- instructions per extra key file: callgrind counts a run of the tool over
  N and over 2N PEM public key files (FOLDER/public-pem, made by
  make_tool_inputs.py); the difference divided by N leaves out the start.
  Its floor is the work that no reader of a key file can do without,
  varnel_benchmarks' Floor/FileEssential: open, fstat, read, close, the PEM
  parse, the division and the digest. Goal: at most 1.10 times the floor.
- start-up: the instructions of `--version` against `sha256sum --version`.
  Goal: at most 8 times.
- wall time over 10,000 key files (VARNEL_PROCESS_FILES; the files of
  FOLDER/public-pem in turn, named from that folder): the tool against
  `sha256sum` on the same files, each run alternating with the other,
  VARNEL_BENCH_REPETITIONS times (default 5; medians), with every core this
  process may use, and pinned to one core. Goal: at most 0.6 times
  sha256sum's time with 4 or more cores. On one core the tool's time is
  shown for comparison with earlier runs.

Prints a table; exits with status 1 when a goal is missed and --check is
given.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time

GOAL_PER_FILE = 1.10
GOAL_START = 8.0
GOAL_WALL = 0.6
MIN_CORES_FOR_WALL_GOAL = 4


def collected(command, cwd=None):
    """Instructions that callgrind counts for `command`."""
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", *command],
                         cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    found = re.search(r"Collected : (\d+)", run.stderr)
    if not found:
        sys.exit(f"callgrind counted nothing for {command[0]}:\n{run.stderr}")
    return int(found.group(1))


def per_extra_file(tool, root, names):
    half = len(names) // 2
    return (collected([tool, *names], root) - collected([tool, *names[:half]], root)) / (len(names) - half)


def floor_per_file(benchmarks, calls=300):
    def count(n):
        return collected([benchmarks, "--calls", "Floor/FileEssential", str(n)])
    return (count(2 * calls) - count(calls)) / calls


def wall_times(commands, cwd, repetitions, pinned):
    """Median seconds of each command, the commands alternating."""
    times = [[] for _ in commands]
    prefix = ["taskset", "-c", str(max(os.sched_getaffinity(0)))] if pinned else []
    for _ in range(repetitions + 1):
        for i, command in enumerate(commands):
            start = time.monotonic()
            subprocess.run([*prefix, *command], cwd=cwd, stdout=subprocess.DEVNULL, check=True)
            times[i].append(time.monotonic() - start)
    # The first round warms the page cache and is left out.
    return [sorted(t[1:])[len(t[1:]) // 2] for t in times]


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--benchmarks", required=True)
    parser.add_argument("--inputs", required=True)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args(argv)
    tool = os.path.abspath(args.tool)
    root = os.path.join(args.inputs, "public-pem")
    files = sorted(os.listdir(root))
    if not files:
        sys.exit(f"no key files in {root}: make them with make_tool_inputs.py")
    repetitions = int(os.environ.get("VARNEL_BENCH_REPETITIONS", "5"))
    count = int(os.environ.get("VARNEL_PROCESS_FILES", "10000"))
    many = [files[i % len(files)] for i in range(count)]
    cores = len(os.sched_getaffinity(0))
    missed = []

    print("| measure | varnel-keyhash | against | ratio | goal |")
    print("|---|---:|---:|---:|---:|")
    if shutil.which("valgrind"):
        extra = per_extra_file(tool, root, files[:400])
        floor = floor_per_file(args.benchmarks)
        ratio = extra / floor
        missed += ["instructions per extra key file"] if ratio > GOAL_PER_FILE else []
        print(f"| instructions per extra key file | {extra:.0f} | {floor:.0f} (the file floor) "
              f"| {ratio:.2f} | {GOAL_PER_FILE:.2f} |")
        start = collected([tool, "--version"])
        sha = collected(["sha256sum", "--version"])
        ratio = start / sha
        missed += ["start-up"] if ratio > GOAL_START else []
        print(f"| start-up instructions (`--version`) | {start} | {sha} (sha256sum) | {ratio:.1f} | {GOAL_START:.0f} |")
    else:
        print("| (valgrind is not installed: no instruction counts) | | | | |")

    for pinned in (False, True):
        tool_s, sha_s = wall_times([[tool, *many], ["sha256sum", *many]], root, repetitions, pinned)
        ratio = tool_s / sha_s
        where = "one core" if pinned else f"{cores} cores"
        goal = ""
        if not pinned and cores >= MIN_CORES_FOR_WALL_GOAL:
            goal = f"{GOAL_WALL:.1f}"
            missed += [f"wall time on {where}"] if ratio > GOAL_WALL else []
        print(f"| wall time, {count} key files, {where} (s) | {tool_s:.3f} | {sha_s:.3f} (sha256sum) "
              f"| {ratio:.2f} | {goal} |")
    if missed:
        print()
        print("Goals missed: " + ", ".join(missed))
        if args.check:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
