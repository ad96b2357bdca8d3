#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Runs the tool's benchmarks and prints their table.

    run_tool.py --tool-benchmarks EXE --tool EXE --benchmarks EXE --out FOLDER

varnel-keyhash's reader and hasher over many key files of each form against
getKeyHash on the same keys (varnel_tool_benchmarks), next to a Python script
with Debian's python3-cryptography on the same files, and whole runs of the
tool and of that script over all files of a form (hyperfine when it is
there). The files are made once in FOLDER/tool-inputs: VARNEL_TOOL_FILES of
each form (default 2000). Each benchmark runs VARNEL_BENCH_REPETITIONS times
(default 5), interleaved at random; the table uses the medians. Then check
mode on --all lists of 1,000 and 10,000 keys of one file (check_mode.py), and
the whole process against sha256sum (tool_process.py, whose floor comes from
the library's benchmarks, EXE of --benchmarks). The raw results stay in
FOLDER.
"""

import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import time

import check_mode
import tool_process
from run import machine  # the same machine line as the library's report

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"  # Debian's, which has python3-cryptography
PYTHON_KEYHASH = os.path.join(HERE, "python_keyhash.py")
# Forms whose whole runs are timed; the Python script's private keys are not
# (see below).
PROCESS_FORMS = ["public-pem", "public-der", "certificate-der", "private-pkcs8-pem"]


def make_inputs(root, count):
    stamp = os.path.join(root, f".made-{count}")
    if os.path.exists(stamp):
        return
    print(f"--- making {count} key files of each form", flush=True)
    shutil.rmtree(root, ignore_errors=True)
    subprocess.run([PYTHON, os.path.join(HERE, "make_tool_inputs.py"), root, str(count)], check=True)
    open(stamp, "w").close()


def files_of(root, form):
    return sorted(glob.glob(os.path.join(root, form, "*")))


def check_one_hash(tool, root, forms):
    """Every form of one key gives one hash, the Python script's too."""
    firsts = [files_of(root, form)[0] for form in forms]
    lines = subprocess.run([tool, *firsts], stdout=subprocess.PIPE, text=True, check=True).stdout.splitlines()
    lines += subprocess.run([PYTHON, PYTHON_KEYHASH, "--print", *firsts], stdout=subprocess.PIPE, text=True,
                            check=True).stdout.splitlines()
    hashes = {line[:32] for line in lines}
    if len(hashes) != 1 or len(lines) != 2 * len(firsts):
        sys.exit("the forms of one key give different hashes:\n" + "\n".join(lines))


def process_time(command, root, files, repetitions, core, out, name):
    """Median seconds of a whole run of `command` over `files`, which are
    named from `root` so that the command line stays short."""
    pinned = ["taskset", "-c", str(core)]
    names = [os.path.relpath(f, root) for f in files]
    if shutil.which("hyperfine"):
        result = os.path.abspath(os.path.join(out, f"process-{name}.json"))
        subprocess.run([*pinned, "hyperfine", "-N", "--warmup", "1", "--runs", str(repetitions),
                        "--export-json", result, " ".join([*command, *names])],
                       cwd=root, stdout=subprocess.DEVNULL, check=True)
        with open(result) as f:
            return json.load(f)["results"][0]["median"]
    times = []
    for _ in range(repetitions):
        start = time.monotonic()
        subprocess.run([*pinned, *command, *names], cwd=root, stdout=subprocess.DEVNULL, check=True)
        times.append(time.monotonic() - start)
    return sorted(times)[len(times) // 2]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool-benchmarks", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--benchmarks", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    args.tool = os.path.abspath(args.tool)
    repetitions = int(os.environ.get("VARNEL_BENCH_REPETITIONS", "5"))
    count = int(os.environ.get("VARNEL_TOOL_FILES", "2000"))
    os.makedirs(args.out, exist_ok=True)
    inputs = os.path.join(args.out, "tool-inputs")
    make_inputs(inputs, count)
    forms = sorted(d for d in os.listdir(inputs) if os.path.isdir(os.path.join(inputs, d)))
    check_one_hash(args.tool, inputs, forms)

    # One thread runs on one core, the last that this process may use.
    core = max(os.sched_getaffinity(0))
    print(f"--- the tool over many key files, on core {core}", flush=True)
    tool_json = os.path.join(args.out, "tool.json")
    with open(os.path.join(args.out, "tool.log"), "w") as log:
        subprocess.run(["taskset", "-c", str(core), args.tool_benchmarks, f"--inputs={inputs}",
                        f"--benchmark_repetitions={repetitions}", "--benchmark_enable_random_interleaving=true",
                        "--benchmark_min_time=0.3", "--benchmark_report_aggregates_only=true",
                        f"--benchmark_out={tool_json}", "--benchmark_out_format=json"],
                       stdout=log, stderr=subprocess.STDOUT, check=True)

    print("--- the Python script on the same files", flush=True)
    python_times = os.path.join(args.out, "tool-python.txt")
    with open(python_times, "w") as f:
        for form in forms:
            files = files_of(inputs, form)
            # The cryptography package checks every private key it loads,
            # which takes milliseconds: a hundred of them tell the cost.
            if form.startswith("private-"):
                files = files[:100]
            ns = subprocess.run(["taskset", "-c", str(core), PYTHON, PYTHON_KEYHASH, *files],
                                stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
            f.write(f"{form} {ns}\n")

    print("--- whole runs over all files of a form", flush=True)
    process_times = os.path.join(args.out, "tool-process.txt")
    with open(process_times, "w") as f:
        for form in PROCESS_FORMS:
            files = files_of(inputs, form)
            runs = [("tool", [args.tool])]
            if not form.startswith("private-"):
                runs.append(("python", [PYTHON, PYTHON_KEYHASH]))
            for name, command in runs:
                seconds = process_time(command, inputs, files, repetitions, core, args.out, f"{name}-{form}")
                f.write(f"{name}/{form} {seconds * 1e9 / len(files):.0f}\n")

    print()
    print(machine())
    print()
    print(f"The tool over {count} key files of each form: medians in µs per key")
    print(flush=True)
    table = subprocess.run([sys.executable, os.path.join(HERE, "tool_ratios.py"), tool_json, python_times,
                            process_times])
    print(flush=True)
    # The keys of the check lists: the public key files of the first keys.
    keys = files_of(inputs, "public-pem")[:16]
    checked = check_mode.main(["--tool", args.tool, "--keys", *keys, "--out", args.out])
    print(flush=True)
    print("The whole process against sha256sum")
    print(flush=True)
    process = tool_process.main(["--tool", args.tool, "--benchmarks", args.benchmarks, "--inputs", inputs])
    sys.exit(table.returncode or checked or process)


if __name__ == "__main__":
    main()
