#!/usr/bin/env python3
"""The built plug-in exports exactly the host's twenty-two names, undecorated, and (on
Windows) imports system DLLs only."""
import re
import subprocess
import sys

HOST_NAMES = {
    "OpenArchive", "OpenArchiveW", "ReadHeader", "ReadHeaderEx", "ReadHeaderExW",
    "ProcessFile", "ProcessFileW", "CloseArchive", "PackFiles", "PackFilesW",
    "DeleteFiles", "DeleteFilesW", "GetPackerCaps", "CanYouHandleThisFile",
    "CanYouHandleThisFileW", "SetChangeVolProc", "SetChangeVolProcW",
    "SetProcessDataProc", "SetProcessDataProcW", "ConfigurePacker", "GetBackgroundFlags", "PackSetDefaultParams",
}
SYSTEM_DLLS = {"KERNEL32.dll", "USER32.dll", "GDI32.dll", "SHELL32.dll", "ADVAPI32.dll", "msvcrt.dll"}


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def pe_exports_and_imports(path):
    dump = run("x86_64-w64-mingw32-objdump", "-p", path)
    table = dump.split("[Ordinal/Name Pointer] Table", 1)[1].split("\n\n", 1)[0]
    exports = set(re.findall(r"\]\s+(\S+)", table))
    imports = set(re.findall(r"DLL Name: (\S+)", dump))
    return exports, imports


def elf_exports(path):
    lines = run("nm", "-D", "--defined-only", path).splitlines()
    return {line.split()[-1] for line in lines if line.split()[1] in "TtWwDdBb"}


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        magic = f.read(4)
    failures = []
    if magic[:2] == b"MZ":
        exports, imports = pe_exports_and_imports(path)
        if not imports <= SYSTEM_DLLS:
            failures.append(f"imports beyond the system DLLs: {sorted(imports - SYSTEM_DLLS)}")
    else:
        exports = elf_exports(path)
    if exports != HOST_NAMES:
        failures.append(f"missing {sorted(HOST_NAMES - exports)}, extra {sorted(exports - HOST_NAMES)}")
    for failure in failures:
        print(f"{path}: {failure}")
    if not failures:
        print(f"{path}: the host's {len(HOST_NAMES)} names and nothing else")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
