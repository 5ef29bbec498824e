#!/usr/bin/env python3
"""Compiles each source file of a unity build on its own, syntax only.

In a unity build a file is compiled after the others of its unit, so it
compiles even when it lacks an include that one of them has; a build folder
configured without the unity build then fails on it. This takes the unit
commands of a built unity build folder (its compile_commands.json, and the
moc files the build generated) and checks every file that follows another
in its unit with the unit's own flags: the first file of a unit is compiled
on its own already. The flags bring the build's precompiled headers, as in
every build folder (CMakeLists.txt), so the files are compiled exactly as a
folder without the unity build compiles them. Clang, where installed, checks
first and faster, with precompiled headers of its own made from the same
headers with the same flags (clang_headers).

The test programs are left out: a folder configured without the unity build
still compiles each of them in one unit (tests/CMakeLists.txt), as the
scripts' folder does, so their files follow the same ones in both.

    scripts/check-includes.py [BUILD_DIR] [-j JOBS]
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

UNIT = re.compile(r"/Unity/unity_\d+_cxx\.cxx$")
INCLUDED = re.compile(r'^#include "([^"]+)"', re.MULTILINE)
# Options that name the unit's output and dependency files.
WITH_VALUE = {"-o", "-MT", "-MF", "-MQ"}
ALONE = {"-MD", "-MMD"}


def unit_sources(unit):
    with open(unit, encoding="utf-8") as f:
        return INCLUDED.findall(f.read())


def syntax_command(arguments, unit, source, clang):
    """The unit's command for source alone, syntax only.

    With clang, which reads a file about three times faster than GCC does
    with the build's precompiled headers (their size makes GCC's loading
    slow), the precompiled header is left out, since clang cannot read
    GCC's: with_clang_headers gives it clang's own of the same header.
    """
    command = []
    skip = False
    for argument in arguments:
        if skip:
            skip = False
        elif argument in WITH_VALUE or (clang and argument == "-include"):
            skip = True
        elif argument not in ALONE:
            command.append(source if argument == unit else argument)
    if clang:
        command[0] = clang
        # GCC's own warning options are unknown to clang; warnings are not
        # what this checks.
        command.append("-w")
    return command + ["-fsyntax-only"]


def forced_include(arguments):
    """The header the unit's command forces in (the build's precompiled
    header), or None."""
    for i, argument in enumerate(arguments[:-1]):
        if argument == "-include":
            return arguments[i + 1]
    return None


def clang_headers(jobs, build_dir, clang, pool):
    """Clang's precompiled headers for the checks' commands, by command.

    Every file is compiled with the build's precompiled header forced in:
    clang reads it whole again for each file, which took most of the
    check's time. Here clang precompiles that header once for each set of
    flags the files use (the macros and system search paths it is read
    with: header_flags), and each file takes the one made with its own
    flags, so that it reads what the build's compiler reads. A header clang
    fails to precompile leaves its files checked without one.
    """
    folder = os.path.join(os.path.abspath(build_dir), "check-includes")
    os.makedirs(folder, exist_ok=True)
    groups = {}
    for _, directory, commands in jobs:
        header = forced_include(commands[-1])
        if header is None:
            continue
        key = (header, header_flags(commands[0]))
        if key not in groups:
            name = hashlib.sha1(repr(key).encode()).hexdigest()[:16] + ".pch"
            groups[key] = (directory, os.path.join(folder, name))

    def make(item):
        (header, flags), (directory, output) = item
        command = [clang, *flags, "-x", "c++-header", header, "-o", output]
        result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return item[0], output if result.returncode == 0 else None

    return dict(pool.map(make, groups.items()))


def header_flags(command):
    """The options of a clang syntax command that the precompiled header is
    read with: all but the file, and the project's own search paths (-I),
    which differ from library to library and hold none of the system
    headers it includes."""
    return tuple(a for a in command[1:] if a not in {"-c", "-fsyntax-only"} and not a.startswith("-I")
                 and not a.endswith(".cpp"))


def with_clang_headers(jobs, headers):
    for source, directory, commands in jobs:
        made = headers.get((forced_include(commands[-1]), header_flags(commands[0])))
        if made:
            commands = [commands[0][:-1] + ["-include-pch", made, "-fsyntax-only"], *commands[1:]]
        yield source, directory, commands


def checks(build_dir, source_dir, clang):
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    tests = os.path.join(source_dir, "tests") + os.sep
    for entry in entries:
        unit = entry["file"]
        if not UNIT.search(unit):
            continue
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        for source in unit_sources(unit)[1:]:
            if not source.startswith(tests):
                commands = [syntax_command(arguments, unit, source, None)]
                if clang:
                    commands.insert(0, syntax_command(arguments, unit, source, clang))
                yield source, entry["directory"], commands


def check(job):
    # The first command that compiles the file passes it. Clang comes first
    # as it is fast; a file it refuses is judged by the build's own compiler,
    # whose C++20 clang may not fully share (lambdas capturing structured
    # bindings, for one), and whose errors are the ones reported.
    source, directory, commands = job
    for command in commands:
        result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        if result.returncode == 0:
            break
    return source, result.returncode, result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", nargs="?", default="build")
    # The cores this process may run on, not the machine's: CI may pin it
    # to a few of them.
    parser.add_argument("-j", "--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--gcc", action="store_true", help="check with the build's own compiler and headers")
    options = parser.parse_args()
    source_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    clang = None if options.gcc else shutil.which("clang++")
    jobs = list(checks(os.path.abspath(options.build_dir), source_dir, clang))
    if not jobs:
        # Not a unity build: its own build compiled each file on its own.
        print(f"check-includes: no file follows another in a unit in {options.build_dir}")
        return 0
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        if clang:
            jobs = list(with_clang_headers(jobs, clang_headers(jobs, options.build_dir, clang, pool)))
        for source, code, errors in pool.map(check, jobs):
            if code != 0:
                failed.append(source)
                sys.stderr.write(errors)
    for source in sorted(failed):
        print(f"check-includes: {os.path.relpath(source, source_dir)} does not compile on its own", file=sys.stderr)
    if failed:
        return 1
    print(f"check-includes: {len(jobs)} files compile on their own")
    return 0


if __name__ == "__main__":
    sys.exit(main())
