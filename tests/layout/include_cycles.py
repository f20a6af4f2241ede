#!/usr/bin/env python3
"""include_cycles.py ROOT: no two modules of the product include each other.

A module is a source file with its header (prettle/dialog.cc and
prettle/dialog.h); module A uses B when a file of A has `#include "..."` of a
file of B.  A quoted include is looked up as the compiler finds it here: beside
the including file, then in the folders above it up to the top folder, then in
common/.  Headers the build generates are not in the tree and are left out.
Fails, naming the modules and the lines, when a module reaches itself.
"""
import re
import sys
from pathlib import Path

PRODUCT = ("common", "prettle", "border")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def module(path, root):
    return path.relative_to(root).with_suffix("").as_posix()


def resolve(name, including, root):
    folder = including.parent
    candidates = []
    while True:
        candidates.append(folder / name)
        if folder.parent == root:
            break
        folder = folder.parent
    candidates.append(root / "common" / name)
    return next((c for c in candidates if c.is_file()), None)


def uses(root):
    """module -> {used module: [the include lines that use it]}"""
    graph = {}
    for top in PRODUCT:
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in (".cc", ".h"):
                continue
            mine = module(path, root)
            edges = graph.setdefault(mine, {})
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                target = match and resolve(match.group(1), path, root)
                if target and module(target, root) != mine:
                    edges.setdefault(module(target, root), []).append(
                        f"{path.relative_to(root)}:{number}: {line.strip()}")
    return graph


def reach(graph, start):
    seen, todo = set(), [start]
    while todo:
        for used in graph.get(todo.pop(), {}):
            if used not in seen:
                seen.add(used)
                todo.append(used)
    return seen


def cycles(graph):
    """The sets of modules that reach each other, each once."""
    reached = {m: reach(graph, m) for m in graph}
    found = []
    for m in sorted(graph):
        if m in reached[m]:
            members = sorted(n for n in reached[m] if m in reached[n])
            if members not in found:
                found.append(members)
    return found


def main():
    root = Path(sys.argv[1]).resolve()
    graph = uses(root)
    found = cycles(graph)
    for members in found:
        print("FAIL: these modules include each other: " + ", ".join(members))
        for a in members:
            for b in members:
                for line in graph[a].get(b, []):
                    print("  " + line)
    if found:
        print("Move what both need into a header of its own, or to the module that owns it.")
        return 1
    print(f"{len(graph)} modules, no include cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
