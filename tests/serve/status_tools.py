"""The rest of TrackBeacon, for the status server's tests: the real
TrackBeacon.exe, trackbeacon-send, the reader's own --json, and the status
key written directly. Every process started here is ended by PID."""

import os
import subprocess
import time

PROGRAM_EXE = "TrackBeacon.exe"
SEND_EXE = "trackbeacon-send.exe"
STATUS_EXE = "trackbeacon-status.exe"
STATUS_KEY = r"HKCU\SOFTWARE\TrackBeacon"
TOOL_TIMEOUT_S = 30.0
PROGRAM_START_TIMEOUT_S = 20.0
POLL_S = 0.05
SEND_SENT = 0
SEND_NOT_RUNNING = 1


def run_tool(bin_dir, exe, *args):
    return subprocess.run(
        ["wine", os.path.join(bin_dir, exe), *args],
        stdin=subprocess.DEVNULL,
        capture_output=True,
        timeout=TOOL_TIMEOUT_S,
    )


def send(bin_dir, *args):
    """trackbeacon-send ARGS; AssertionError unless it was delivered."""
    result = run_tool(bin_dir, SEND_EXE, *args)
    if result.returncode != SEND_SENT:
        raise AssertionError(f"trackbeacon-send {args} gave {result.returncode}: {result.stderr!r}")


def stored_json(bin_dir):
    """What `trackbeacon-status --json` prints, as bytes without the newline:
    the values as the reader finds them in the key."""
    result = run_tool(bin_dir, STATUS_EXE, "--json")
    return result.stdout.rstrip(b"\r\n")


class Program:
    """The real TrackBeacon.exe, started and ended by PID."""

    def __init__(self, bin_dir):
        self.bin_dir = bin_dir
        self.process = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        self.process = subprocess.Popen(
            ["wine", os.path.join(self.bin_dir, PROGRAM_EXE)],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        # Ready once its window takes a message: a text without the
        # announcement tag, which it ignores, so the key stays as it is.
        deadline = time.monotonic() + PROGRAM_START_TIMEOUT_S
        while True:
            result = run_tool(self.bin_dir, SEND_EXE, "--raw", "")
            if result.returncode == SEND_SENT:
                return self
            if self.process.poll() is not None:
                raise AssertionError(f"TrackBeacon.exe ended at start with {self.process.returncode}")
            if time.monotonic() > deadline:
                self.stop()
                raise AssertionError(f"TrackBeacon.exe took no announcement within {PROGRAM_START_TIMEOUT_S} s")
            time.sleep(POLL_S)

    def end(self):
        """Ends it at once, as a crash or Task Manager would; returns when the
        process is gone."""
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=TOOL_TIMEOUT_S)

    stop = end


def write_key(bin_dir, playing, title, artist, album):
    """The status key as TrackBeacon would leave it, written with reg.exe so
    that any Unicode text gets in (TrackBeacon itself keeps one byte per
    character)."""
    for name, kind, data in (
        ("Artist", "REG_SZ", artist),
        ("Title", "REG_SZ", title),
        ("Album", "REG_SZ", album),
        ("Playing", "REG_DWORD", "1" if playing else "0"),
    ):
        result = subprocess.run(
            ["wine", "reg", "add", STATUS_KEY, "/v", name, "/t", kind, "/d", data, "/f"],
            stdin=subprocess.DEVNULL,
            capture_output=True,
            timeout=TOOL_TIMEOUT_S,
        )
        if result.returncode != 0:
            raise AssertionError(f"reg add {name} gave {result.returncode}: {result.stderr!r}")
