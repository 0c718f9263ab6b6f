#!/usr/bin/env python3
"""Kills wcxhost with SIGKILL while the Linux plug-in deletes from or packs into a
container of several MB, at delays spread over a whole run, and checks what is left: the
container is byte for byte the old one or the complete new one, and nothing else remains
but temporary files of the plug-in's own prefix. After each kill the same command is run
again to the end, which must give the new container whatever the kill left.

Usage: crash_test.py --host WCXHOST --plugin ZEB.WCX [--rounds N] [--seed S]
"""

import argparse
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

CONTAINER = "art.ico"
SOURCE = "added.ico"


def dib(width, height, bits, rnd):
    """A DIB image as icons store it: header with the doubled height, colour rows, mask rows."""
    row = ((width * bits + 31) // 32) * 4
    mask = ((width + 31) // 32) * 4
    head = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    return head + rnd.randbytes((row + mask) * height)


def container(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for width, height, bits, data in images:
        out += struct.pack("<BBBBHHII", width & 255, height & 255, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(image[3] for image in images)


class Case:
    def __init__(self, name, arguments, prefix, moves_source=False):
        self.name = name
        self.arguments = arguments  # after the plug-in; {dir} stands for the run's folder
        self.prefix = prefix  # of the temporary file a kill may leave
        self.moves_source = moves_source


def build_cases():
    base = os.path.splitext(CONTAINER)[0]
    delete = Case("delete", ["delete", "{dir}/" + CONTAINER, f"{base}_512x496_32bit.ico", f"{base}_512x456_32bit.ico"],
                  "ZEB_")
    # The added image takes the place of the one of its key.
    pack = Case("pack", ["pack", "{dir}/" + CONTAINER, "{dir}", SOURCE], "ZEB1")
    move = Case("pack --move", ["pack", "--move", "{dir}/" + CONTAINER, "{dir}", SOURCE], "ZEB1", moves_source=True)
    return [delete, pack, move]


class Runner:
    def __init__(self, host, plugin, work):
        self.host = host
        self.plugin = plugin
        self.work = work
        rnd = random.Random(7)
        images = [(512, 512 - 8 * i, 32, dib(512, 512 - 8 * i, 32, rnd)) for i in range(8)]
        self.old = container(images)
        self.source = container([(512, 480, 32, dib(512, 480, 32, rnd))])
        self.serial = 0

    def fresh_folder(self):
        self.serial += 1
        folder = os.path.join(self.work, f"run{self.serial}")
        os.mkdir(folder)
        with open(os.path.join(folder, CONTAINER), "wb") as f:
            f.write(self.old)
        with open(os.path.join(folder, SOURCE), "wb") as f:
            f.write(self.source)
        return folder

    def start(self, case, folder):
        arguments = [a.replace("{dir}", folder) for a in case.arguments]
        return subprocess.Popen([self.host, self.plugin, *arguments], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def run_to_end(self, case, folder):
        process = self.start(case, folder)
        _, error = process.communicate()
        if process.returncode != 0:
            raise AssertionError(f"{case.name} failed with {process.returncode}: {error.decode(errors='replace')}")

    @staticmethod
    def read(path):
        with open(path, "rb") as f:
            return f.read()


def check_after_kill(runner, case, folder, new):
    """The state a kill left; raises on anything but the old or the new container."""
    names = sorted(os.listdir(folder))
    temporary = [n for n in names if n.startswith(case.prefix)]
    others = [n for n in names if n not in temporary and n not in (CONTAINER, SOURCE)]
    if others:
        raise AssertionError(f"unexpected files left: {others}")
    if CONTAINER not in names:
        raise AssertionError("the container is gone")
    content = runner.read(os.path.join(folder, CONTAINER))
    if content == runner.old:
        state = "old"
    elif content == new:
        state = "new"
    else:
        raise AssertionError(f"the container is neither the old nor the new one ({len(content)} bytes)")
    if SOURCE in names:
        if runner.read(os.path.join(folder, SOURCE)) != runner.source:
            raise AssertionError("the packed file was changed")
    elif not case.moves_source:
        raise AssertionError("the packed file is gone")
    elif state == "old":
        raise AssertionError("the packed file was deleted but the container is the old one")
    return state, bool(temporary), SOURCE in names


def measure(runner, case):
    """The typical time of a complete run, and the container it makes."""
    durations, new = [], None
    for _ in range(7):
        folder = runner.fresh_folder()
        started = time.monotonic()
        runner.run_to_end(case, folder)
        durations.append(time.monotonic() - started)
        made = runner.read(os.path.join(folder, CONTAINER))
        if new is not None and made != new:
            raise AssertionError("two complete runs made different containers")
        new = made
        leftovers = sorted(set(os.listdir(folder)) - {CONTAINER, SOURCE})
        if leftovers:
            raise AssertionError(f"a complete run left {leftovers}")
        shutil.rmtree(folder)
    if new == runner.old:
        raise AssertionError("the command changes nothing: there is no new container to tell apart")
    return sorted(durations)[len(durations) // 2], new


def run_case(runner, case, rounds, rnd):
    duration, new = measure(runner, case)
    counts = {}
    for _ in range(rounds):
        folder = runner.fresh_folder()
        process = runner.start(case, folder)
        # Half the kills anywhere in a run, half near its end, where the new container is
        # flushed and moved over the old one.
        if rnd.random() < 0.5:
            time.sleep(rnd.uniform(0, duration))
        else:
            time.sleep(rnd.uniform(duration * 0.8, duration * 1.2))
        process.send_signal(signal.SIGKILL)
        process.communicate()
        killed = process.returncode == -signal.SIGKILL
        if not killed and process.returncode != 0:
            raise AssertionError(f"{case.name} failed with {process.returncode} before the kill")
        state, temporary, source_kept = check_after_kill(runner, case, folder, new)
        outcome = "finished" if not killed else state + (" + temporary file" if temporary else "")
        counts[outcome] = counts.get(outcome, 0) + 1
        # A later run must not be hindered by what the kill left.
        if source_kept:
            runner.run_to_end(case, folder)
            if runner.read(os.path.join(folder, CONTAINER)) != new:
                raise AssertionError("running again after a kill did not give the new container")
        shutil.rmtree(folder)
    print(f"{case.name}: a run takes {duration * 1000:.0f} ms; {rounds} kills: "
          + ", ".join(f"{n} {outcome}" for outcome, n in sorted(counts.items())))
    if counts.get("old + temporary file", 0) == 0:
        raise AssertionError("no kill landed while the new container was being written")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--rounds", type=int, default=120)
    parser.add_argument("--seed", type=int, default=None)
    options = parser.parse_args()
    seed = options.seed if options.seed is not None else random.randrange(1 << 30)
    print(f"seed {seed}")
    rnd = random.Random(seed)

    work = tempfile.mkdtemp(prefix="zeb-crash-")
    passed = failed = 0
    try:
        runner = Runner(options.host, options.plugin, work)
        for case in build_cases():
            try:
                run_case(runner, case, options.rounds, rnd)
                passed += 1
            except AssertionError as problem:
                print(f"FAILED {case.name}: {problem}")
                failed += 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
