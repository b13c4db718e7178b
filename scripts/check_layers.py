#!/usr/bin/env python3
"""Fails when an include points up the house or two units include each other.

The folders stand in layers, lowest first; a file may include its own folder
and any folder below it. The exchanger stands beside the door and uses only
the record files and the platform. Product code never includes test support.
A unit is a file name without its extension (x.h and x.cc are one unit); no
units may include each other in a loop, inside a folder or across folders.
"""
import os
import re
import sys

LAYERS = [
    "platform",
    "records",
    "dropfiles",
    "kit/state",
    "kit/line",
    "kit/screen",
    "kit/output",
    "kit/input",
    "kit/call",
    "door",
]
# Folders that may include only the ones listed (besides themselves).
BESIDE = {"exchanger": {"platform", "records"}}
# Test support and the fuzz targets may include anything; nothing includes them.
TEST_SUPPORT = {"testsupport", "tests", "fuzz"}
PRODUCT = set(LAYERS) | set(BESIDE)

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    """The layer folder a repository path belongs to, or None."""
    for name in sorted(PRODUCT | TEST_SUPPORT, key=len, reverse=True):
        if path == name or path.startswith(name + "/"):
            return name
    return None


def allowed(src, dst):
    if src == dst:
        return True
    if src in TEST_SUPPORT:
        return True
    if dst in TEST_SUPPORT:
        return False
    if src in BESIDE:
        return dst in BESIDE[src]
    if dst in BESIDE:
        return False
    return LAYERS.index(dst) <= LAYERS.index(src)


def unit_of(path):
    base = re.sub(r"\.(cc|h)$", "", path)
    return base


def find_cycles(edges):
    """Tarjan's strongly connected components of more than one unit."""
    index, low, on_stack, stack, out = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in edges.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in sorted(edges):
        if v not in index:
            visit(v)
    return out


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    top = os.path.abspath(top)
    problems = []
    edges = {}
    for root, dirs, files in os.walk(top):
        rel_root = os.path.relpath(root, top)
        dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
        for name in files:
            if not name.endswith((".cc", ".h")):
                continue
            rel = os.path.normpath(os.path.join(rel_root, name))
            src = folder_of(rel)
            if src is None:
                continue
            is_test = name.endswith("_test.cc")
            with open(os.path.join(top, rel), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    dst = folder_of(target)
                    if dst is None:
                        continue
                    # A unit test may use test support; its unit may not.
                    if is_test and dst in TEST_SUPPORT:
                        continue
                    if not allowed(src, dst):
                        problems.append(f"{rel}:{number}: {src} must not include {target}")
                    if not is_test and src not in TEST_SUPPORT:
                        a, b = unit_of(rel), unit_of(target)
                        if a != b:
                            edges.setdefault(a, set()).add(b)
    for comp in find_cycles(edges):
        problems.append("units include each other in a loop: " + " <-> ".join(comp))
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"layer check: {len(problems)} problem(s)", file=sys.stderr)
        return 1
    print("layer check: every include points down, no loops")
    return 0


if __name__ == "__main__":
    sys.exit(main())
