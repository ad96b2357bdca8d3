#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Runs the shell examples of Markdown pages as a reader would type them,
and the examples of a Python module's docstrings.

    doc_examples.py --source DIR [--tool-dir DIR] --work DIR [--build-dir DIR]
                    [--python-env NAME=VALUE]... PAGE...

Each PAGE (a path below --source) is run in a fresh copy of the tree under
--work, with --tool-dir (the build's varnel-keyhash) first on PATH. Every
fenced block whose info string is sh, bash or shell is an example; its
commands run one after the other in one bash (with pipefail), from the top of
the copy, with no standard input, and each must succeed. Blocks of one page
run in order in the same copy, so a later block sees the files an earlier one
made.

What the page shows is compared with what the commands print on standard
output:
  - a command whose line ends in "# prints TEXT" must print the line TEXT;
  - a fenced block without an info string (or "text") that follows the
    example with nothing but blank lines between holds everything that the
    example's commands print together.

An example that cannot run here (it needs root, apt-get, a device, or builds
the whole tree) is marked on the line before its fence, with the reason:

    <!-- doc-examples: skip (needs root) -->

An example that needs programs that a machine may lack names them instead,
and is run only where all of them are found on PATH (and otherwise reported
as skipped, with the ones missing):

    <!-- doc-examples: needs softhsm2-util cc -->

The comments do not show on the page, nor in a man page made from them.

A PAGE that is a Python file (.py) is a module, or a package's __init__.py:
its docstrings' examples, which help() shows, run with doctest in this
interpreter, from the top of a fresh copy of the tree, imported from there
(the folder above its package is put on PYTHONPATH), with the variables of
--python-env set (the library the module finds, say). Each must print what
it shows, and there must be some.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SHELL_INFOS = {"sh", "bash", "shell"}
OUTPUT_INFOS = {"", "text"}
SKIP = re.compile(r"<!--\s*doc-examples:\s*skip\b.*?-->")
NEEDS = re.compile(r"<!--\s*doc-examples:\s*needs\s+(.*?)\s*-->")
PRINTS = re.compile(r"(?:^|\s)#\s*prints\s(.*?)\s*$")
# A fence, at any indentation (a block may sit in a list item); its info
# string's first word is the language, also in pandoc's {.sh} form.
FENCE = re.compile(r"^(\s*)(`{3,}|~{3,})\s*\{?\.?([^`\s{}]*)[^`]*$")


class Block:
    def __init__(self, info, first_line, lines, skipped, needs, follows_block):
        self.info = info
        self.first_line = first_line  # number of the first line inside the fence
        self.lines = lines
        self.skipped = skipped
        self.needs = needs  # programs the example runs only with
        self.follows_block = follows_block  # only blank lines since the previous block


def fenced_blocks(text):
    """The fenced code blocks of a Markdown text, in order."""
    blocks = []
    lines = text.split("\n")
    i = 0
    last_text = ""  # the last line that is neither blank nor inside a block
    blank_since_block = False
    while i < len(lines):
        match = FENCE.match(lines[i])
        if not match:
            if lines[i].strip():
                last_text = lines[i]
                blank_since_block = False
            i += 1
            continue
        indent, fence, info = len(match.group(1)), match.group(2), match.group(3).lower()
        body = []
        i += 1
        while i < len(lines):
            closing = re.match(r"^\s*(" + re.escape(fence[0]) + "{" + str(len(fence)) + r",})\s*$", lines[i])
            if closing:
                break
            line = lines[i]
            body.append(line[indent:] if line[:indent].strip() == "" else line.lstrip())
            i += 1
        first = i - len(body) + 1
        needs = NEEDS.search(last_text)
        blocks.append(Block(info, first, body, bool(SKIP.search(last_text)),
                            needs.group(1).split() if needs else [], blank_since_block))
        i += 1
        last_text = ""
        blank_since_block = True
    return blocks


def complete(source):
    """Whether bash reads `source` as complete commands. bash takes a final
    backslash, and the end of the input in a here-document, for the end; a
    reader takes them for a command that goes on."""
    if re.search(r"(?<!\\)(\\\\)*\\$", source):
        return False
    check = subprocess.run(["bash", "-n", "-c", source], stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"))
    return check.returncode == 0 and b"here-document" not in check.stderr


def commands(block):
    """The commands of an example: (line number, text, expected line or None).
    A command ends at the first line where bash sees a complete command, so
    continued lines, quotes, here-documents and loops stay in one piece."""
    result = []
    pending = []
    start = None
    for offset, line in enumerate(block.lines):
        if not pending and (not line.strip() or line.lstrip().startswith("#")):
            continue
        if not pending:
            start = block.first_line + offset
        pending.append(line)
        source = "\n".join(pending)
        if complete(source):
            expected = None
            for part in pending:
                match = PRINTS.search(part)
                if match:
                    expected = match.group(1)
            result.append((start, source, expected))
            pending = []
    if pending:
        result.append((start, "\n".join(pending), None))  # bash reports the syntax error
    return result


def copy_tree(source, destination, skip):
    """A fresh copy of the tree: the files git tracks or would track, or,
    without git, everything but build folders."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL) if shutil.which("git") else None
    if listed is not None and listed.returncode == 0 and listed.stdout:
        for name in listed.stdout.decode("utf-8", "surrogateescape").split("\0"):
            path = os.path.join(source, name)
            if not name or not os.path.lexists(path):
                continue
            target = os.path.join(destination, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(path, target, follow_symlinks=False)
        return

    def ignored(folder, names):
        return [name for name in names
                if os.path.realpath(os.path.join(folder, name)) in skip
                or (os.path.realpath(folder) == os.path.realpath(source)
                    and (name.startswith(("build", "obj-")) or name == ".git"))]

    shutil.copytree(source, destination, symlinks=True, ignore=ignored, dirs_exist_ok=True)


def fresh_copy(page, args):
    """A copy of the tree of its own for `page`, and the environment its examples run in."""
    copy = os.path.join(args.work, re.sub(r"[^A-Za-z0-9]+", "_", page))
    shutil.rmtree(copy, ignore_errors=True)
    os.makedirs(copy)
    copy_tree(args.source, copy, {os.path.realpath(path) for path in [args.work] + args.build_dir})
    environment = dict(os.environ)
    if args.tool_dir:
        environment["PATH"] = os.path.abspath(args.tool_dir) + os.pathsep + environment.get("PATH", "")
    return copy, environment


DOCTEST = """import doctest, importlib, sys
result = doctest.testmod(importlib.import_module(sys.argv[1]))
print(result.attempted)
sys.exit(1 if result.failed or not result.attempted else 0)
"""


def run_module(page, args, failures):
    copy, environment = fresh_copy(page, args)
    # The module's dotted name, from the folder above its outermost package.
    folder, name = os.path.split(os.path.splitext(page)[0])
    parts = [] if name == "__init__" else [name]
    while folder and os.path.exists(os.path.join(args.source, folder, "__init__.py")):
        folder, package = os.path.split(folder)
        parts.insert(0, package)
    environment.update(variable.split("=", 1) for variable in args.python_env)
    environment["PYTHONPATH"] = os.path.join(copy, folder)
    environment["PYTHONDONTWRITEBYTECODE"] = "1"
    try:
        ran = subprocess.run([sys.executable, "-c", DOCTEST, ".".join(parts)], cwd=copy, env=environment,
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)
    except subprocess.TimeoutExpired:
        failures.append(f"{page}: its docstrings' examples did not end within 300 s")
        return
    if ran.returncode != 0:
        failures.append(f"{page}: its docstrings' examples failed (exit {ran.returncode}):\n{ran.stdout}{ran.stderr}")
        return
    print(f"{page}: {ran.stdout.strip()} docstring examples run")


def run_page(page, args, failures):
    if page.endswith(".py"):
        run_module(page, args, failures)
        return
    with open(os.path.join(args.source, page), encoding="utf-8") as file:
        blocks = fenced_blocks(file.read())
    copy, environment = fresh_copy(page, args)
    ran = skipped = 0
    missing_programs = []
    for index, block in enumerate(blocks):
        if block.info not in SHELL_INFOS:
            continue
        if block.skipped:
            skipped += 1
            continue
        missing = [name for name in block.needs if not shutil.which(name, path=environment["PATH"])]
        if missing:
            missing_programs.append(f"line {block.first_line}: no {', '.join(missing)}")
            continue
        ran += 1
        shown = None
        if index + 1 < len(blocks):
            following = blocks[index + 1]
            if following.follows_block and following.info in OUTPUT_INFOS:
                shown = following
        if not run_block(page, block, shown, copy, environment, failures):
            break  # later examples may build on this one
    print(f"{page}: {ran} examples run, {skipped} marked to skip")
    for line in missing_programs:
        print(f"{page}: skipped for want of programs, {line}")


def run_block(page, block, shown, copy, environment, failures):
    steps = commands(block)
    with tempfile.TemporaryDirectory() as outputs:
        # One bash for the whole example, so that cd and variables carry on;
        # each command's output and status land in files of their own.
        script = ["set -o pipefail", "exec </dev/null"]
        for number, (_, source, _) in enumerate(steps):
            out = os.path.join(outputs, f"{number}")
            script.append("{\n" + source + "\n} >'" + out + ".out' 2>'" + out + ".err'")
            script.append(f"echo $? >'{out}.status'")
            script.append(f"[ \"$(cat '{out}.status')\" = 0 ] || exit 0")
        try:
            subprocess.run(["bash", "--noprofile", "--norc", "-c", "\n".join(script)], cwd=copy,
                           env=environment, stdin=subprocess.DEVNULL, timeout=300, check=False)
        except subprocess.TimeoutExpired:
            failures.append(f"{page}:{block.first_line}: the example did not end within 300 s")
            return False

        printed = ""
        for number, (line, source, expected) in enumerate(steps):
            out = os.path.join(outputs, f"{number}")
            where = f"{page}:{line}: {source.splitlines()[0]}"
            if not os.path.exists(out + ".status"):
                failures.append(f"{where}: did not run (an earlier command ended the example)")
                return False
            status = open(out + ".status").read().strip()
            stdout = open(out + ".out", encoding="utf-8", errors="replace").read()
            stderr = open(out + ".err", encoding="utf-8", errors="replace").read()
            if status != "0":
                failures.append(f"{where}\n  exit status {status}\n  stdout: {stdout!r}\n  stderr: {stderr!r}")
                return False
            if expected is not None and stdout != expected + "\n":
                failures.append(f"{where}\n  the page says it prints {expected!r}\n  it printed {stdout!r}")
            printed += stdout
        if shown is not None:
            want = "\n".join(shown.lines).rstrip("\n") + "\n"
            if printed != want:
                failures.append(f"{page}:{shown.first_line}: the page shows\n{want}but the example above "
                                f"printed\n{printed}")
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--tool-dir", help="the folder of the tool, first on PATH")
    parser.add_argument("--work", required=True)
    parser.add_argument("--build-dir", action="append", default=[],
                        help="a folder inside the source that is not copied")
    parser.add_argument("--python-env", action="append", default=[], metavar="NAME=VALUE",
                        help="a variable of the Python modules' runs")
    parser.add_argument("pages", nargs="+")
    args = parser.parse_args()
    failures = []
    for page in args.pages:
        run_page(page, args, failures)
    for failure in failures:
        print("FAILED " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
