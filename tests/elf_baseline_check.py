#!/usr/bin/env python3
"""A Linux library handed to hosts loads on every glibc from 2.17 on: it needs no library
but glibc's own, and no symbol version above GLIBC_2.17. Names each offending library,
version and symbol.

Usage: elf_baseline_check.py LIBRARY...
"""
import re
import subprocess
import sys

BASELINE = (2, 17)
# glibc's own: the C library, its maths and loading parts, and the loader itself.
ALLOWED_NEEDED = {"libc.so.6", "libm.so.6", "libdl.so.2", "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1"}


def readelf(*args):
    return subprocess.run(["readelf", "-W", *args], check=True, capture_output=True, text=True).stdout


def version_ok(version):
    match = re.fullmatch(r"GLIBC_(\d+)\.(\d+)(?:\.\d+)?", version)
    return match is not None and (int(match[1]), int(match[2])) <= BASELINE


def check(path):
    failures = []
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf("-d", path))
    for library in needed:
        if library not in ALLOWED_NEEDED:
            failures.append(f"needs {library}")
    # Every version the loader will ask for, with the library it asks it of.
    needs = readelf("-V", path).split("Version needs section", 1)
    wanted = {}
    if len(needs) == 2:
        library = None
        for line in needs[1].splitlines():
            file_match = re.search(r"File: (\S+)", line)
            if file_match:
                library = file_match[1]
            name_match = re.search(r"Name: (\S+)", line)
            if name_match and library:
                wanted.setdefault(name_match[1], library)
    symbols = {}
    for line in readelf("--dyn-syms", path).splitlines():
        match = re.search(r"\sUND\s+(\S+?)@+(\S+)", line)
        if match:
            symbols.setdefault(match[2], []).append(match[1])
    for version, library in sorted(wanted.items()):
        if not version_ok(version):
            names = ", ".join(sorted(symbols.get(version, []))) or "no symbol named"
            failures.append(f"needs {version} of {library}: {names}")
    return failures


def main():
    failed = False
    for path in sys.argv[1:]:
        failures = check(path)
        for failure in failures:
            print(f"{path}: {failure}")
        if not failures:
            print(f"{path}: glibc only, nothing above GLIBC_{BASELINE[0]}.{BASELINE[1]}")
        failed |= bool(failures)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
