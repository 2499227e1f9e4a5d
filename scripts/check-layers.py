#!/usr/bin/env python3
"""Fails when a file includes a header from a layer it may not use.

src/layers.txt names each folder and the folders it may include from; what
those may include comes along. Headers are included by their bare names, so
every header name must be unique across src/, and every include of a project
header must resolve to the file's own folder or to one below it.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_layers(path):
    below = {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            folder, sep, rest = line.partition(':')
            if not sep:
                sys.exit(f'{path}:{number}: expected "folder: lower folders"')
            below[folder.strip()] = rest.split()
    for folder, lower in below.items():
        for name in lower:
            if name not in below:
                sys.exit(f'{path}: {folder} names {name}, which has no line of its own')
    return below


def reachable(below):
    closure = {}

    def visit(folder, trail):
        if folder in closure:
            return closure[folder]
        if folder in trail:
            sys.exit('layers.txt has a cycle: ' + ' -> '.join(trail + [folder]))
        seen = set()
        for lower in below[folder]:
            seen.add(lower)
            seen |= visit(lower, trail + [folder])
        closure[folder] = seen
        return seen

    for folder in below:
        visit(folder, [])
    return closure


def check(src):
    below = read_layers(os.path.join(src, 'layers.txt'))
    allowed = reachable(below)
    problems = []

    headers = {}
    sources = []
    for entry in sorted(os.listdir(src)):
        folder = os.path.join(src, entry)
        if not os.path.isdir(folder):
            continue
        files = [f for f in sorted(os.listdir(folder)) if f.endswith(('.h', '.cpp'))]
        if files and entry not in below:
            problems.append(f'{entry}/: a folder with code but no line in layers.txt')
            continue
        for name in files:
            if name.endswith('.h'):
                if name in headers:
                    problems.append(f'{entry}/{name}: the name is taken by {headers[name]}/{name}')
                headers[name] = entry
            sources.append((entry, name))

    for folder, name in sources:
        with open(os.path.join(src, folder, name), encoding='utf-8') as f:
            text = f.read()
        for included in INCLUDE.findall(text):
            base = os.path.basename(included)
            if included != base:
                problems.append(f'{folder}/{name}: includes "{included}"; project headers go by their bare names')
                continue
            owner = headers.get(base)
            if owner is None or owner == folder:
                continue
            if owner not in allowed[folder]:
                problems.append(f'{folder}/{name}: includes {owner}/{base}, from a layer {folder}/ may not use')
    return problems


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'src')
    problems = check(os.path.normpath(src))
    for problem in problems:
        print(problem)
    if problems:
        print(f'{len(problems)} include(s) break the layers')
        return 1
    print('every include keeps to its layer')
    return 0


if __name__ == '__main__':
    sys.exit(main())
