#!/usr/bin/env python3
"""Checks that the program's folders use each other one way only.

A room is a folder with a library (or program) of its own: `editor/` and
`editor/widgets/` are two rooms of the top-level folder `editor/`. Two kinds
of arrows join rooms: an `#include "folder/..."` in a source file, and a
library named in `target_link_libraries`. The check fails when

- two rooms, or two top-level folders, reach each other through arrows of
  either kind (a cycle, however long), or
- a library links one of a room that never points back but sits above it:
  that is, the links alone would close a cycle with the includes.

Tests, benchmarks and tools use every room and are left out, as are the
build folders, the build's own files (cmake/) and the packages npm
installs.

Usage: scripts/check-layers.py [--list] [--self-test] [ROOT]
  --list       also prints every arrow between top-level folders with its count
  --self-test  first runs the check on small trees made for it, and fails
               when it passes one that has a cycle or fails one that has none
"""

import collections
import contextlib
import io
import os
import re
import sys
import tempfile

LEFT_OUT = {'tests', 'bench', 'tools', 'scripts', 'samples', 'node_modules', 'cmake'}
SOURCE_SUFFIXES = ('.h', '.cpp')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LIBRARY = re.compile(r'\b(?:tessaly_library|add_library|add_executable)\(\s*([A-Za-z0-9_-]+)')
LINKS = re.compile(r'\b(?:target_link_libraries|tessaly_library)\(\s*([A-Za-z0-9_-]+)([^)]*)\)', re.S)
COMMENT = re.compile(r'#.*')


def program_folders(root):
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        if os.path.isdir(path) and name not in LEFT_OUT and not name.startswith(('.', 'build')):
            yield name


def walk(root, top):
    for folder, subfolders, files in os.walk(os.path.join(root, top)):
        subfolders[:] = sorted(s for s in subfolders if not s.startswith('.'))
        yield os.path.relpath(folder, root), sorted(files)


def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


class Layout:
    def __init__(self, root):
        self.root = root
        self.tops = list(program_folders(root))
        self.rooms = set()          # folders with a CMakeLists.txt of their own
        self.library_room = {}      # library or program name -> its room
        self.links = []             # (room, library linked, where)
        self.includes = []          # (room, included room, file, include)
        self.files = []
        for top in self.tops:
            for folder, files in walk(root, top):
                if 'CMakeLists.txt' in files:
                    self.rooms.add(folder)
                    self.read_cmake(folder)
                self.files += [os.path.join(folder, f) for f in files if f.endswith(SOURCE_SUFFIXES)]
        for path in self.files:
            room = self.room_of(os.path.dirname(path))
            for include in INCLUDE.findall(read(os.path.join(root, path))):
                if '/' not in include or include.split('/')[0] not in self.tops:
                    continue
                target = self.room_of(os.path.dirname(include))
                if target and target != room:
                    self.includes.append((room, target, path, include))

    def read_cmake(self, folder):
        text = '\n'.join(COMMENT.sub('', line) for line in read(os.path.join(self.root, folder, 'CMakeLists.txt')).splitlines())
        for name in LIBRARY.findall(text):
            if not name.startswith('$'):
                self.library_room[name] = folder
        for target, rest in LINKS.findall(text):
            for word in rest.split():
                if word not in ('PUBLIC', 'PRIVATE', 'INTERFACE'):
                    self.links.append((folder, word, target))

    def room_of(self, folder):
        """The deepest room holding a folder, or None outside every room."""
        while folder:
            if folder in self.rooms:
                return folder
            folder = os.path.dirname(folder)
        return None

    def link_arrows(self):
        for room, library, target in self.links:
            linked = self.library_room.get(library)
            if linked and linked != room:
                yield room, linked, f'{room}/CMakeLists.txt: {target} links {library}'


def top(room):
    return room.split('/')[0]


def cycles(arrows):
    """The strongly connected components of more than one node."""
    graph = collections.defaultdict(set)
    for a, b in arrows:
        graph[a].add(b)
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def check(root, listing=False):
    layout = Layout(root)

    # (from, to) -> the lines that make the arrow, for both granularities
    arrows = {'room': collections.defaultdict(list), 'folder': collections.defaultdict(list)}
    for room, target, path, include in layout.includes:
        arrows['room'][(room, target)].append(f'{path}: #include "{include}"')
        if top(room) != top(target):
            arrows['folder'][(top(room), top(target))].append(f'{path}: #include "{include}"')
    for room, linked, where in layout.link_arrows():
        arrows['room'][(room, linked)].append(where)
        if top(room) != top(linked):
            arrows['folder'][(top(room), top(linked))].append(where)

    if listing:
        for (a, b), why in sorted(arrows['folder'].items()):
            print(f'{a} -> {b}: {len(why)}')

    failed = False
    for kind in ('folder', 'room'):
        for component in cycles(arrows[kind].keys()):
            failed = True
            members = set(component)
            print(f'check-layers: these {kind}s use each other: {", ".join(component)}')
            for (a, b), why in sorted(arrows[kind].items()):
                if a in members and b in members:
                    for line in why[:3]:
                        print(f'  {a} -> {b}  ({line})')
                    if len(why) > 3:
                        print(f'  {a} -> {b}  (and {len(why) - 3} more)')
    if failed:
        return 1
    print(f'check-layers: {len(layout.tops)} folders and {len(layout.rooms)} rooms use each other one way only')
    return 0


# Trees for the self-test: each file's path and text, and whether the check
# must pass. Every tree has the rooms low/, mid/, mid/widgets/ and top/.
SELF_TEST_ROOMS = {
    'low/CMakeLists.txt': 'tessaly_library(Low Qt6::Core)\n',
    'mid/CMakeLists.txt': 'tessaly_library(Mid Low)\n',
    'mid/widgets/CMakeLists.txt': 'tessaly_library(MidWidgets Mid)\n',
    'top/CMakeLists.txt': '# a comment naming Mid\ntessaly_library(Top MidWidgets)\n',
    'low/Low.h': '#include <QString>\n#include "Sibling.h"\n',
    'mid/Mid.h': '#include "low/Low.h"\n',
    'mid/widgets/View.h': '#include "mid/Mid.h"\n',
    'top/Top.cpp': '#include "mid/widgets/View.h"\n',
    'tests/low/LowTest.cpp': '#include "top/Top.h"\n',
}
SELF_TEST_CASES = [
    ('a stack used one way', {}, True),
    ('two folders including each other', {'low/Low.cpp': '#include "top/Top.h"\n'}, False),
    ('a cycle through three folders', {'low/Low.cpp': '#  include "mid/widgets/View.h"\n'}, False),
    ('a library linking one above it', {'low/CMakeLists.txt': 'tessaly_library(Low Top)\n'}, False),
    ('two rooms of one folder using each other',
     {'mid/Mid.cpp': '#include "mid/widgets/View.h"\n'}, False),
]


def self_test():
    failures = 0
    for name, changes, passes in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**SELF_TEST_ROOMS, **changes}.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
                    f.write(text)
            with contextlib.redirect_stdout(io.StringIO()):
                result = check(root)
        if (result == 0) != passes:
            failures += 1
            print(f'check-layers: self-test "{name}": the check {"failed" if passes else "passed"}')
    return failures == 0


def main(argv):
    if '--self-test' in argv and not self_test():
        return 1
    args = [a for a in argv if not a.startswith('--')]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    return check(root, listing='--list' in argv)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
