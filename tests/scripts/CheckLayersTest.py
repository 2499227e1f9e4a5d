#!/usr/bin/env python3
"""The layer check passes on the tree as it is and fails on each way of
breaking the layers, in a copy of src/ with one fault put in."""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), '..', '..'))
CHECK = os.path.join(ROOT, 'scripts', 'check-layers.py')


def run(src):
    return subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True)


def append(path, text):
    with open(path, 'a', encoding='utf-8') as f:
        f.write(text)


# Each row puts one fault into a fresh copy and names what the check must say.
ROWS = [
    ('model includes the store',
     lambda s: append(os.path.join(s, 'model', 'ProjectRecord.cpp'), '\n#include "RegistryStore.h"\n'),
     'model/ProjectRecord.cpp: includes store/RegistryStore.h'),
    ('platform includes the runner',
     lambda s: append(os.path.join(s, 'platform', 'AtomicFile.h'), '\n#include "ManagedRun.h"\n'),
     'platform/AtomicFile.h: includes runner/ManagedRun.h'),
    ('runner includes the application',
     lambda s: append(os.path.join(s, 'runner', 'ManagedRun.cpp'), '\n#include "CommandBus.h"\n'),
     'runner/ManagedRun.cpp: includes app/CommandBus.h'),
    ('store includes the application',
     lambda s: append(os.path.join(s, 'store', 'RegistryStore.cpp'), '\n#include "AppDelegate.h"\n'),
     'store/RegistryStore.cpp: includes app/AppDelegate.h'),
    ('the helper includes the store',
     lambda s: append(os.path.join(s, 'helper', 'HelperProgram.cpp'), '\n#include "RegistryStore.h"\n'),
     'helper/HelperProgram.cpp: includes store/RegistryStore.h'),
    ('an include by folder path',
     lambda s: append(os.path.join(s, 'model', 'ProjectRecord.cpp'), '\n#include "platform/AtomicFile.h"\n'),
     'project headers go by their bare names'),
    ('a header name used twice',
     lambda s: shutil.copy(os.path.join(s, 'model', 'UuidText.h'), os.path.join(s, 'runner', 'UuidText.h')),
     'runner/UuidText.h: the name is taken by model/UuidText.h'),
    ('a folder the layers do not name',
     lambda s: (os.mkdir(os.path.join(s, 'newthing')),
                append(os.path.join(s, 'newthing', 'Thing.cpp'), '#include "UuidText.h"\n')),
     'newthing/: a folder with code but no line in layers.txt'),
]


def main():
    failures = 0
    clean = run(os.path.join(ROOT, 'src'))
    if clean.returncode != 0:
        print('FAIL the tree as it is:\n' + clean.stdout)
        failures += 1
    for name, fault, expected in ROWS:
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, 'src')
            shutil.copytree(os.path.join(ROOT, 'src'), src)
            fault(src)
            result = run(src)
            if result.returncode == 0 or expected not in result.stdout:
                print(f'FAIL {name}: exit {result.returncode}\n{result.stdout}')
                failures += 1
            else:
                print(f'ok   {name}')
    print(f'{len(ROWS) + 1 - failures} passed, {failures} failed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
