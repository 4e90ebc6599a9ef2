#!/usr/bin/env python3
"""Fails when the project's own files include each other in a circle.

A unit is a header with its source (FrmMainU.h and FrmMainU.cpp): a source
that includes another unit's header makes its whole unit depend on that one,
because the two are built and understood together. A circle means neither
can be read, tested or moved without the other.

    include_circles.py REPO
"""
import os
import re
import sys

FOLDERS = ("client", "db", "platform", "setup", "tools")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def units(repo):
    """{unit: [file paths]} for every .h/.cpp under the project's folders."""
    found = {}
    for folder in FOLDERS:
        for dirpath, _, names in os.walk(os.path.join(repo, folder)):
            for name in names:
                if name.endswith((".h", ".cpp")):
                    found.setdefault(os.path.splitext(name)[0], []).append(os.path.join(dirpath, name))
    return found


def edges(repo, found):
    """{unit: {included unit: "file:line"}}, the project's own headers only."""
    headers = {os.path.splitext(os.path.basename(p))[0] for ps in found.values() for p in ps if p.endswith(".h")}
    out = {u: {} for u in found}
    for unit, paths in found.items():
        for path in paths:
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for m in INCLUDE.finditer(text):
                target = os.path.splitext(os.path.basename(m.group(1)))[0]
                if target in headers and target != unit:
                    line = text.count("\n", 0, m.start()) + 1
                    out[unit].setdefault(target, "%s:%d" % (os.path.relpath(path, repo), line))
    return out


def circles(graph):
    """The strongly connected groups of more than one unit (Tarjan)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in graph[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return groups


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else "."
    graph = edges(repo, units(repo))
    found = circles(graph)
    for group in found:
        print("include circle: " + ", ".join(group))
        for unit in group:
            for target, where in sorted(graph[unit].items()):
                if target in group:
                    print("    %s -> %s (%s)" % (unit, target, where))
    if found:
        return 1
    print("no include circles among %d units" % len(graph))
    return 0


if __name__ == "__main__":
    sys.exit(main())
