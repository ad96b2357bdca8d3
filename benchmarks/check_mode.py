#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Times varnel-keyhash's check mode on long --all lists of one key file.

    check_mode.py --tool EXE --keys KEY.pem [KEY.pem ...] --out FOLDER [--check]

For each size (1,000 and 10,000 keys, or VARNEL_CHECK_KEYS, e.g. "1000 10000")
one PEM file holds that many public keys (the given keys in turn), `--all`
writes its list, and `-c` checks the list; both runs are timed, pinned to one
core, VARNEL_BENCH_REPETITIONS times (default 5, hyperfine when it is
there; medians). Checking must stay linear: 10,000 keys of one file in under
a second. A run that takes longer than VARNEL_CHECK_TIMEOUT seconds (default
120) is stopped and reported as such. Exits with status 1 when the goal is
missed and --check is given.
"""

import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
import time

GOAL_KEYS = 10000
GOAL_SECONDS = 1.0


def write_key_file(path, keys, count):
    blocks = []
    for name in keys:
        with open(name, "rb") as f:
            blocks.append(f.read())
    with open(path, "wb") as f:
        for i in range(count):
            f.write(blocks[i % len(blocks)])


def timed(command, cwd, repetitions, core, timeout, result):
    """Median seconds of `command`, or None when one run took longer than
    `timeout`; the first run is also the check that it succeeds."""
    pinned = ["taskset", "-c", str(core)]
    start = time.monotonic()
    try:
        subprocess.run([*pinned, *command], cwd=cwd, stdout=subprocess.DEVNULL, check=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    first = time.monotonic() - start
    if first > 10 * GOAL_SECONDS or repetitions <= 1:
        return first
    if shutil.which("hyperfine"):
        # Its warnings about outliers go with its output; a failure is told.
        run = subprocess.run([*pinned, "hyperfine", "-N", "--warmup", "1", "--runs", str(repetitions),
                              "--export-json", result, shlex.join(command)],
                             cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            sys.exit(run.stderr)
        with open(result) as f:
            return json.load(f)["results"][0]["median"]
    times = []
    for _ in range(repetitions):
        start = time.monotonic()
        subprocess.run([*pinned, *command], cwd=cwd, stdout=subprocess.DEVNULL, check=True)
        times.append(time.monotonic() - start)
    return sorted(times)[len(times) // 2]


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--keys", nargs="+", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args(argv)
    tool = os.path.abspath(args.tool)
    keys = [os.path.abspath(k) for k in args.keys]
    sizes = [int(n) for n in os.environ.get("VARNEL_CHECK_KEYS", f"1000 {GOAL_KEYS}").split()]
    repetitions = int(os.environ.get("VARNEL_BENCH_REPETITIONS", "5"))
    timeout = float(os.environ.get("VARNEL_CHECK_TIMEOUT", "120"))
    folder = os.path.join(os.path.abspath(args.out), "check-mode")
    os.makedirs(folder, exist_ok=True)
    core = max(os.sched_getaffinity(0))

    rows = []
    for count in sizes:
        print(f"--- check mode: {count} keys of one file", flush=True)
        key_file = f"keys-{count}.pem"
        write_key_file(os.path.join(folder, key_file), keys, count)
        listing = subprocess.run([tool, "--all", key_file], cwd=folder, stdout=subprocess.PIPE, check=True).stdout
        listed = listing.count(b"\n")
        if listed != count:
            sys.exit(f"--all listed {listed} keys of {count}")
        with open(os.path.join(folder, f"keys-{count}.sum"), "wb") as f:
            f.write(listing)
        hashing = timed([tool, "--all", key_file], folder, repetitions, core, timeout,
                        os.path.join(folder, f"hash-{count}.json"))
        checking = timed([tool, "-c", f"keys-{count}.sum"], folder, repetitions, core, timeout,
                         os.path.join(folder, f"check-{count}.json"))
        rows.append((count, hashing, checking))

    print()
    print(f"Check mode on --all lists of one key file (one core; timeout {timeout:.0f} s)")
    print()
    print("| keys | `--all` s | `-c` s | `-c` µs per key | goal |")
    print("|---:|---:|---:|---:|---|")
    missed = False

    def seconds(value):
        return f"{value:.3f}" if value is not None else f"over {timeout:.0f}"

    for count, hashing, checking in rows:
        per_key = f"{checking * 1e6 / count:.1f}" if checking is not None else "-"
        goal = ""
        if count == GOAL_KEYS:
            ok = checking is not None and checking < GOAL_SECONDS
            missed = missed or not ok
            goal = f"{'within' if ok else 'MISSED'} (under {GOAL_SECONDS:.0f} s)"
        print(f"| {count} | {seconds(hashing)} | {seconds(checking)} | {per_key} | {goal} |")
    timed_rows = [(count, checking) for count, _, checking in rows if checking is not None]
    if len(timed_rows) >= 2:
        (small, t_small), (large, t_large) = timed_rows[0], timed_rows[-1]
        print()
        print(f"Growth: {large // small} times the keys take {t_large / t_small:.1f} times as long "
              "(linear: about the same factor)")
    if missed and args.check:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
