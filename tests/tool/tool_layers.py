#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""The layers of varnel-keyhash's sources, as their includes show them.

    tool_layers.py TOOL_FOLDER LAYER...

Each source of TOOL_FOLDER lies in the folder of one LAYER, the lowest
first, and names the tool's headers by their folder ("reading/Der.h"). An
include may go to the file's own layer or to one below it; one that runs
back up a layer, names a tool header without its folder or by a path that
leaves it, or names a folder that is no layer fails, and so does a circle of
includes among the tool's files.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)
SOURCES = (".h", ".cpp")


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    root = pathlib.Path(argv[0])
    layers = argv[1:]
    rank = {layer: i for i, layer in enumerate(layers)}
    problems = []
    sources = sorted(p for p in root.rglob("*") if p.suffix in SOURCES)
    by_name = {}
    for path in sources:
        by_name.setdefault(path.name, []).append(path.relative_to(root).as_posix())
    graph = {}
    for path in sources:
        name = path.relative_to(root).as_posix()
        folder = name.split("/")[0] if "/" in name else None
        if folder not in rank:
            problems.append(f"{name}: not in the folder of a layer ({', '.join(layers)})")
            continue
        graph[name] = []
        for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if ".." in included.split("/"):
                problems.append(f"{name}: includes {included}, a path that leaves its folder")
                continue
            if "/" not in included:
                if included in by_name:
                    problems.append(f"{name}: includes {included} without its folder "
                                    f"({' or '.join(by_name[included])})")
                continue
            layer = included.split("/")[0]
            if layer not in rank:
                continue  # a system or library header (openssl/pem.h, QtCore/QString)
            if not (root / included).is_file():
                problems.append(f"{name}: includes {included}, which is not in the tool's folder")
                continue
            if rank[layer] > rank[folder]:
                problems.append(f"{name}: includes {included}, which runs back up from {folder} to {layer}")
            graph[name].append(included)

    # Circles: a path of includes that comes back to where it started.
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                circle = stack[stack.index(nxt):] + [nxt]
                problems.append("a circle of includes: " + " -> ".join(circle))
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node)

    if problems:
        print("\n".join(problems))
        return 1
    print(f"{len(graph)} files in {len(layers)} layers: every include goes down or stays, and none comes back")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
