#!/usr/bin/env python3
"""The include graph of the sources, checked for circles and for arrows
running up the layers. A header and its source count as one unit (a.h, a_internal.h
and a.cpp are "a"), so a loop through two sources' headers shows as well.

Exit 0 when the graph is clean, 1 with each fault named."""
import os
import re
import subprocess
import sys

# Lower layers first: a folder may include its own folder and those before it.
LAYERS = [["platform"], ["shared", "pictures"], ["menu", "installer", "catalogue", "companions", "tools"],
          ["testing", "fuzz", "package"]]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(folder):
    for n, layer in enumerate(LAYERS):
        if folder in layer:
            return n
    return None


def unit_of(path):
    folder = path.split("/")[0]
    stem = os.path.splitext(path)[0]
    # A program's internal header is part of the program's unit.
    stem = stem.removesuffix("_internal")
    # A folder's tests and benchmarks stand above it and are no unit of the graph.
    if "/tests/" in path or "/benchmarks/" in path:
        return None
    return folder, stem


def main():
    root = subprocess.run(["git", "rev-parse", "--show-toplevel"], capture_output=True, text=True,
                          check=True).stdout.strip()
    files = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=root, capture_output=True, text=True,
                           check=True).stdout.split()
    edges = {}
    faults = []
    for path in files:
        unit = unit_of(path)
        if unit is None:
            continue
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        for included in INCLUDE.findall(text):
            target = unit_of(included)
            if target is None or target[1] == unit[1]:
                continue
            edges.setdefault(unit[1], set()).add(target[1])
            low, high = layer_of(target[0]), layer_of(unit[0])
            if low is not None and high is not None and low > high:
                faults.append(f"{path} includes {included}: an arrow running up")
    # Circles: a depth-first walk that meets a unit still on its path.
    state = {}
    path_stack = []

    def visit(unit):
        state[unit] = "open"
        path_stack.append(unit)
        for target in sorted(edges.get(unit, ())):
            if state.get(target) == "open":
                circle = path_stack[path_stack.index(target):] + [target]
                faults.append("include circle: " + " -> ".join(circle))
            elif target not in state:
                visit(target)
        path_stack.pop()
        state[unit] = "done"

    for unit in sorted(edges):
        if unit not in state:
            visit(unit)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
