"""The rest of TrackBeacon, for the status server's tests: the real
TrackBeacon.exe, trackbeacon-send, the reader's own --json, and the status
key written directly. Every process started here is ended by PID."""

import hashlib
import os
import struct
import subprocess
import tempfile
import time
import zlib

PROGRAM_EXE = "TrackBeacon.exe"
SEND_EXE = "trackbeacon-send.exe"
STATUS_EXE = "trackbeacon-status.exe"
STATUS_KEY = r"HKCU\SOFTWARE\TrackBeacon"
EXTRAS_KEY = r"HKCU\SOFTWARE\TrackBeacon Bridge"
COVER_FILE = r"TrackBeacon\cover.png"  # under %LOCALAPPDATA%
COVER_HASH_BYTE_COUNT = 8
TOOL_TIMEOUT_S = 30.0
REG_ATTEMPTS = 2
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


def run_reg(arguments):
    """Wine's reg.exe with arguments that say the same however often they
    are run (add /f, import). A run that fails (seen once in many under a
    loaded Wine) is run once more before the case fails; reg.exe says why
    on its standard output."""
    for _ in range(REG_ATTEMPTS):
        result = subprocess.run(["wine", "reg", *arguments], stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=TOOL_TIMEOUT_S)
        if result.returncode == 0:
            return
    raise AssertionError(f"reg {' '.join(arguments[:1])} gave {result.returncode} {REG_ATTEMPTS} times; last: "
                         f"{result.stdout!r} {result.stderr!r}")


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
        run_reg(["add", STATUS_KEY, "/v", name, "/t", kind, "/d", data, "/f"])


def png_bytes(width, height, rgba):
    """A small PNG of one colour (rgba: four bytes), built here so that the
    tests need no image library."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = b"".join(b"\x00" + rgba * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def cover_hash(data):
    """The extras' CoverHash of a picture's bytes."""
    return hashlib.sha256(data).digest()[:COVER_HASH_BYTE_COUNT].hex()


_cover_paths = None


def cover_paths():
    """The cover file as the programs name it and as this side reaches it:
    (Windows path, Linux path)."""
    global _cover_paths
    if _cover_paths is None:
        echoed = subprocess.run(["wine", "cmd", "/c", "echo", "%LOCALAPPDATA%"], stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=TOOL_TIMEOUT_S)
        windows = echoed.stdout.decode("utf-8", "replace").strip() + "\\" + COVER_FILE
        unix = subprocess.run(["winepath", "-u", windows], stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=TOOL_TIMEOUT_S).stdout.decode("utf-8").strip()
        if not unix:
            raise AssertionError(f"no Linux path for the cover file {windows!r}")
        _cover_paths = (windows, unix)
    return _cover_paths


def _import_reg(lines):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "extras.reg")
        with open(path, "w", encoding="utf-16") as file:
            file.write("Windows Registry Editor Version 5.00\r\n\r\n" + "\r\n".join(lines) + "\r\n")
        windows = subprocess.run(["winepath", "-w", path], capture_output=True, timeout=TOOL_TIMEOUT_S)
        run_reg(["import", windows.stdout.decode("utf-8").strip()])


def _reg_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def _reg_qword(number):
    return "hex(b):" + ",".join(f"{byte:02x}" for byte in struct.pack("<Q", number))


def remove_extras():
    """No extras key and no cover file, as before the bridge ever ran."""
    subprocess.run(["wine", "reg", "delete", EXTRAS_KEY, "/f"], stdin=subprocess.DEVNULL, capture_output=True,
                   timeout=TOOL_TIMEOUT_S)
    try:
        os.remove(cover_paths()[1])
    except FileNotFoundError:
        pass


def write_extras(track, app=None, timeline=None, cover=None, cover_hash_text=None):
    """The extras key as the bridge leaves it for track (title, artist,
    album): app, timeline (duration_ms, position_ms, position_at_unix_ms,
    rate_percent) and cover (the picture's bytes, written to the cover
    file first); each left out when None. Only what is given is written, in
    one import, so a change within a track is a call with that value alone
    and track None."""
    values = []
    if cover is not None:
        windows, unix = cover_paths()
        os.makedirs(os.path.dirname(unix), exist_ok=True)
        with open(unix + ".new", "wb") as file:
            file.write(cover)
        os.replace(unix + ".new", unix)
        values += [f'"Cover"={_reg_text(windows)}',
                   f'"CoverHash"={_reg_text(cover_hash_text or cover_hash(cover))}']
    if app is not None:
        values.append(f'"App"={_reg_text(app)}')
    if timeline is not None:
        duration, position, at, rate = timeline
        values += [f'"DurationMs"={_reg_qword(duration)}', f'"PositionMs"={_reg_qword(position)}',
                   f'"PositionAtUnixMs"={_reg_qword(at)}', f'"RatePercent"=dword:{rate:08x}']
    if track is not None:
        title, artist, album = track
        values += [f'"Artist"={_reg_text(artist)}', f'"Album"={_reg_text(album)}', f'"Title"={_reg_text(title)}']
    _import_reg([f"[{EXTRAS_KEY.replace('HKCU', 'HKEY_CURRENT_USER')}]"] + values)
