#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Runs the benchmarks and prints the tables of ratios.

    run.py --benchmarks EXE --stress EXE --out FOLDER

The key hash operations on a 2048-bit key against the essential work that
OpenSSL does for them, measured in the same run, and the same across threads
up to one a core; the instructions of single calls, counted by valgrind when
it is there, on one thread and with one thread a core; the stress test at
full speed. Each benchmark runs VARNEL_BENCH_REPETITIONS times (default 5),
interleaved at random; the tables use the medians. Each call is also timed
against its floor in alternating phases (varnel_benchmarks --paired), in
VARNEL_BENCH_REPETITIONS runs of VARNEL_BENCH_PAIRED_SECONDS each (default
3). VARNEL_STRESS_CALLS sets the calls of each stress thread (default 20000).
The raw results stay in FOLDER.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# The steps whose instructions are counted on one thread, and the calls and
# floors among them that are counted again with one thread a core.
COUNTED_STEPS = ["Floor/BareRead", "Floor/Essential", "Floor/EssentialRegistered", "Library/FromBuffer", "C/Pem",
                 "C/Der", "Floor/EssentialModulus", "C/Modulus", "Floor/FileEssential", "Library/FromFile", "C/File",
                 "Library/Generate", "Part/KeyHash", "Part/KeyHashRegistered", "Part/Registration",
                 "Part/OpenSslReady", "Part/KeyHashText"]
COUNTED_ACROSS_THREADS = ["Floor/Essential", "Floor/EssentialRegistered", "Library/FromBuffer", "C/Pem",
                          "Floor/EssentialModulus", "C/Modulus"]
# Each call timed against its floor in alternating phases, and whether on
# every core too (ratios.py names the goals).
PAIRED = [("Library/FromBuffer", "Floor/Essential", True), ("Library/FromBuffer", "Floor/EssentialRegistered", True),
          ("C/Pem", "Floor/Essential", True), ("C/Modulus", "Floor/EssentialModulus", True),
          ("Library/FromFile", "Floor/FileEssential", False), ("C/File", "Floor/FileEssential", False),
          ("Library/Generate", "Part/KeyHashRegistered", False),
          ("Floor/EssentialRegistered", "Floor/Essential", True)]


def run_benchmarks(exe, out, name, pattern, repetitions, prefix=()):
    result = os.path.join(out, name + ".json")
    with open(os.path.join(out, name + ".log"), "w") as log:
        subprocess.run([*prefix, exe, f"--benchmark_filter={pattern}",
                        f"--benchmark_repetitions={repetitions}",
                        "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.3",
                        "--benchmark_report_aggregates_only=true", f"--benchmark_out={result}",
                        "--benchmark_out_format=json"], stdout=log, stderr=subprocess.STDOUT, check=True)
    return result


def instructions_per_call(exe, step, threads=1, calls=300):
    """Instructions of one call: the difference of runs of `calls` and twice
    as many calls on each thread leaves out the start of the program and of
    the threads, and is the same on every run."""
    def collected(count):
        run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                              exe, "--calls", step, str(count), str(threads)],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=True)
        return int(re.search(r"Collected : (\d+)", run.stdout).group(1))
    return (collected(2 * calls) - collected(calls)) // (calls * threads)


def machine():
    with open("/proc/cpuinfo") as f:
        model = next((line.split(":", 1)[1].strip() for line in f if line.startswith("model name")), "?")
    with open("/proc/meminfo") as f:
        kib = int(next(line.split()[1] for line in f if line.startswith("MemTotal")))
    openssl = subprocess.run(["openssl", "version"], stdout=subprocess.PIPE, text=True).stdout.split()
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    return (f"Machine: {model}, {os.cpu_count()} cores, {kib / 1048576:.0f} GiB; "
            f"OpenSSL {openssl[1] if len(openssl) > 1 else '?'}, load average {load}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--benchmarks", required=True)
    parser.add_argument("--stress", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    repetitions = os.environ.get("VARNEL_BENCH_REPETITIONS", "5")
    os.makedirs(args.out, exist_ok=True)

    # One thread runs on one core, the last that this process may use, so
    # that moves between cores do not blur the comparison with the floor.
    core = max(os.sched_getaffinity(0))
    # "Every core": one thread on each core that this process may use.
    cores = len(os.sched_getaffinity(0))
    print(f"--- one thread, on core {core}", flush=True)
    single = run_benchmarks(args.benchmarks, args.out, "single", "^(Floor|Library|C|Part)/", repetitions,
                            ["taskset", "-c", str(core)])
    print("--- thread scaling", flush=True)
    scaling = run_benchmarks(args.benchmarks, args.out, "scaling", "^Scaling/", repetitions)

    print("--- instructions per call", flush=True)
    instructions = os.path.join(args.out, "instructions.txt")
    with open(instructions, "w") as f:
        if shutil.which("valgrind"):
            for step in COUNTED_STEPS:
                f.write(f"{step} 1 {instructions_per_call(args.benchmarks, step)}\n")
            if cores > 1:
                for step in COUNTED_ACROSS_THREADS:
                    f.write(f"{step} {cores} {instructions_per_call(args.benchmarks, step, cores, 100)}\n")
        else:
            print("valgrind is not installed: no instruction counts")

    seconds = os.environ.get("VARNEL_BENCH_PAIRED_SECONDS", "3")
    print(f"--- each call against its floor in alternating phases, {repetitions} runs of {seconds} s", flush=True)
    paired = os.path.join(args.out, "paired.txt")
    with open(paired, "w") as f:
        for _ in range(int(repetitions)):
            for call, floor, every_core in PAIRED:
                runs = [(1, ["taskset", "-c", str(core)])]
                if every_core and cores > 1:
                    runs.append((cores, []))
                for threads, prefix in runs:
                    line = subprocess.run([*prefix, args.benchmarks, "--paired", call, floor, str(threads),
                                           seconds], stdout=subprocess.PIPE, text=True, check=True).stdout
                    f.write(line)

    print("--- stress at full speed", flush=True)
    env = dict(os.environ, VARNEL_STRESS_CALLS=os.environ.get("VARNEL_STRESS_CALLS", "20000"))
    start = time.monotonic()
    stress = subprocess.run([args.stress], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    elapsed = time.monotonic() - start
    for line in stress.stdout.splitlines():
        if re.search(r"threads|PASSED|FAILED", line):
            print(line)
    if stress.returncode != 0:
        sys.exit("the stress test failed")
    print(f"stress run: {elapsed:.3f} s")

    print()
    print(machine())
    print(flush=True)
    ratios = subprocess.run([sys.executable, os.path.join(HERE, "ratios.py"), "--instructions", instructions,
                             "--paired", paired, single, scaling])
    sys.exit(ratios.returncode)


if __name__ == "__main__":
    main()
