#!/usr/bin/env python3
"""world_test.py SCRIPTS_DIR

The Wine worlds that every Windows test runs in (scripts/wine-env.sh
--fresh): what a world starts ends with it, whether its command ends, fails
or the whole world is killed outright, as CTest kills a test that runs past
its time.
"""
import os
import pathlib
import select
import signal
import subprocess
import sys
import time
import unittest

SCRIPTS = pathlib.Path(sys.argv.pop(1)).resolve()
WINE_ENV = SCRIPTS / "wine-env.sh"
# A world starts in a few seconds; these bound what a slow machine may take.
START_TIMEOUT_S = 60.0
END_TIMEOUT_S = 20.0
POLL_S = 0.1
# The Windows programs of a world: each carries its prefix in its
# environment.
PREFIX_VARIABLE = "WINEPREFIX="


def processes_of(prefix):
    """PIDs of the processes whose environment names the prefix."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            environment = (entry / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if (PREFIX_VARIABLE + prefix).encode() in environment:
            found.append(int(entry.name))
    return found


def children_of(pid):
    """Every process below pid, read from /proc."""
    below, frontier = [], [pid]
    while frontier:
        parent = frontier.pop()
        for entry in pathlib.Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                stat = (entry / "stat").read_text()
            except OSError:
                continue
            if int(stat[stat.rindex(")") + 2:].split()[1]) == parent:
                below.append(int(entry.name))
                frontier.append(int(entry.name))
    return below


def outside_environment():
    """This process's environment without a world's: the world under test is
    the only one."""
    return {k: v for k, v in os.environ.items() if not k.startswith(("WINE", "TRACKBEACON_WINE", "DISPLAY"))}


def poll(check, timeout_s, what):
    deadline = time.monotonic() + timeout_s
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise AssertionError(f"{what} within {timeout_s:.0f} s")
        time.sleep(POLL_S)


class World:
    """A world whose command says its prefix and display, then waits."""

    def __init__(self, command):
        self.process = subprocess.Popen(
            [str(WINE_ENV), "--fresh", "bash", "-c", 'echo "$WINEPREFIX $DISPLAY"; ' + command],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=outside_environment(),
            start_new_session=True)
        line = self._first_line()
        if not line:
            self.process.wait(END_TIMEOUT_S)
            raise AssertionError(f"the world did not start: {self.process.stderr.read().decode()}")
        self.prefix, self.display = line.split()

    def _first_line(self):
        """The world's first line, read with a deadline; a world that says
        nothing in time is killed, its whole session, and the test fails."""
        out = self.process.stdout
        line = b""
        deadline = time.monotonic() + START_TIMEOUT_S
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready = select.select([out], [], [], left)[0] if left > 0 else []
            if not ready:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(END_TIMEOUT_S)
                raise AssertionError(f"the world printed no first line within {START_TIMEOUT_S:.0f} s; "
                                     f"so far: {line!r}")
            byte = os.read(out.fileno(), 1)
            if not byte:
                break
            line += byte
        return line.decode()

    def left_behind(self):
        """What still stands of the world: its prefix, its processes, its display."""
        number = self.display.lstrip(":")
        left = []
        if pathlib.Path(self.prefix).exists():
            left.append(f"the prefix {self.prefix}")
        left += [f"process {pid}" for pid in processes_of(self.prefix)]
        # The display's number may be another world's by now: an X server
        # then listens on it (on an abstract socket of the same name too). A
        # socket file that no server listens on is what this world left.
        socket = pathlib.Path("/tmp/.X11-unix") / f"X{number}"
        listened = f" @{socket}\n" in pathlib.Path("/proc/net/unix").read_text()
        if socket.exists() and not listened:
            left.append(f"the display {self.display} ({socket}, which no server listens on)")
        return left


class WorldTest(unittest.TestCase):
    def test_what_a_world_started_ends_with_it(self):
        cases = [
            # name, the command after the world's first line, how the world is ended
            ("a command that ends", "wine cmd /c exit 0", None),
            ("a command that fails", "wine cmd /c exit 3; exit 3", None),
            ("a world killed outright", "wine cmd /c exit 0; sleep 600", signal.SIGKILL),
        ]
        for name, command, kill_with in cases:
            with self.subTest(name):
                world = World(command)
                if kill_with is not None:
                    poll(lambda: processes_of(world.prefix), START_TIMEOUT_S, f"{name}: no Wine process ran")
                    # As CTest ends a test past its time: every process of the tree at once.
                    for pid in [world.process.pid] + children_of(world.process.pid):
                        try:
                            os.kill(pid, kill_with)
                        except ProcessLookupError:
                            pass
                world.process.wait(START_TIMEOUT_S)
                left = []
                try:
                    poll(lambda: not world.left_behind() or None, END_TIMEOUT_S, f"{name}: the world was not ended")
                except AssertionError as error:
                    left = world.left_behind()
                    self.fail(f"{error}; left behind: {', '.join(left)}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
