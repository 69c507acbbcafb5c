"""The status server under Wine, driven from the Linux side.

Every test of the status server (HTTP, live path, abuse, browser) starts it
through this module: Server starts `wine trackbeacon-status.exe --serve`
inside the Wine session the test runs in (scripts/wine-env.sh), reads the URL
from its first line, and stops exactly that process by PID. request() sends
one HTTP request with a Host of the caller's choice (or none); EventReader
reads an /events stream with bounded waits.

The server has two hosts, and the tests run against either:
TRACKBEACON_SERVE_HOST=tray starts `wine trackbeacon-tray.exe` instead (a
copy in a folder without TrackBeacon.exe, so that it starts none of its own,
with the bridge and the tracklist off), reads its URL from the tray's state
through tray_probe.exe, and ends it with the menu's Quit.

As a command (for the browser tests, which are not Python):
    /usr/bin/python3 serve_run.py BIN_DIR [SERVER ARGS...]
starts `trackbeacon-status.exe --serve SERVER ARGS` (or the tray, as above;
with --port 0 unless a --port is given), prints its start line and copies
the server's standard output line by line, flushed, stops the server on
SIGTERM, SIGINT or when its own stdin closes, and exits with the server's
exit code.
"""

import atexit
import http.client
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import status_tools

# Which program hosts the server: trackbeacon-status --serve (the default)
# or the tray program.
HOST = os.environ.get("TRACKBEACON_SERVE_HOST", "status")
HOST_EXES = {"status": "trackbeacon-status.exe", "tray": "trackbeacon-tray.exe"}
if HOST not in HOST_EXES:
    raise SystemExit(f"TRACKBEACON_SERVE_HOST is {HOST!r}, not one of {', '.join(HOST_EXES)}")
SERVER_EXE = HOST_EXES[HOST]
TRAY_PROBE_EXE = "tray_probe.exe"
# The tray serves without the bridge: these tests are about the server.
TRAY_ARGUMENTS = ["--no-media", "--no-relay", "--no-players"]
# Nor does it keep its tracklist, which it does by default: the history
# events of a tracklist are the tracklist tests' (with trackbeacon-status
# --serve --history), and the status tests read status events alone. The
# choice is the one its menu's Keep the tracklist stores.
TRAY_SETTINGS_KEY = r"HKCU\SOFTWARE\TrackBeacon Tray"
TRAY_KEEP_TRACKLIST_VALUE = "KeepTracklist"
TRAY_OVERLAY_LINE = re.compile(r"^overlay: (http://\S+/)$", re.MULTILINE)
TRAY_POLL_S = 0.1
START_LINE_PREFIX = "TrackBeacon status at "
URL_PATTERN = re.compile(r"http://[^ ]+/")
URL_PARTS = re.compile(r"http://(\[[^\]]+\]|[^:/]+):(\d+)/")
# Wine starts a process in well under a second on a warm session; the bound
# is for a machine under load.
START_TIMEOUT_S = 30.0
STOP_TIMEOUT_S = 10.0
REQUEST_TIMEOUT_S = 10.0
EXIT_PORT_IN_USE = 4
# Host as a browser on this machine sends it; request() and EventReader use it
# unless told otherwise.
DEFAULT_HOST = object()


class ServerError(Exception):
    """The server did not start, or did not stop, as expected."""


_tray_folder = None


def tray_copy(bin_dir):
    """The tray exe copied into a folder of this process's own, beside no
    TrackBeacon.exe; removed when the process ends."""
    global _tray_folder
    if _tray_folder is None:
        _tray_folder = tempfile.mkdtemp(prefix="trackbeacon-tray-host-")
        atexit.register(shutil.rmtree, _tray_folder, True)
        shutil.copy(os.path.join(bin_dir, SERVER_EXE), _tray_folder)
    return os.path.join(_tray_folder, SERVER_EXE)


def tray_probe(bin_dir, command):
    """What `tray_probe.exe COMMAND` prints, or None when it fails."""
    try:
        result = subprocess.run(
            ["wine", os.path.join(bin_dir, TRAY_PROBE_EXE), command],
            stdin=subprocess.DEVNULL,
            capture_output=True,
            timeout=START_TIMEOUT_S,
        )
    except subprocess.TimeoutExpired:
        return None
    return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None


class Server:
    """One `trackbeacon-status.exe --serve` process under Wine.

    Use as a context manager, or call start() and stop() (also on failure).
    """

    def __init__(self, bin_dir, *args, env=None, exe=None):
        """exe: another copy of the exe to run (one with a name of its own
        can be told apart from the other servers of the session)."""
        self.bin_dir = bin_dir
        self.exe = exe or (tray_copy(bin_dir) if HOST == "tray" else os.path.join(bin_dir, SERVER_EXE))
        self.args = list(args)
        if "--port" not in self.args:
            self.args += ["--port", "0"]
        self.env = env
        self.process = None
        self.url = None
        self.host = None
        self.port = None
        self.start_line = None
        self._stderr = []
        self._stdout_lines = []
        self._readers = []
        self._quitting = None
        self.exit_code = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        if HOST == "tray":
            return self._start_tray()
        self.process = subprocess.Popen(
            ["wine", self.exe, "--serve", *self.args],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=self.env,
        )
        self._drain(self.process.stderr, self._stderr)
        try:
            self.start_line = self._first_line()
        except BaseException:
            self.stop()
            raise
        match = URL_PARTS.search(self.start_line)
        self.url = match.group(0)
        self.host = match.group(1)
        self.port = int(match.group(2))
        self._drain(self.process.stdout, self._stdout_lines)
        return self

    def _start_tray(self):
        status_tools.run_reg(["add", TRAY_SETTINGS_KEY, "/v", TRAY_KEEP_TRACKLIST_VALUE, "/t", "REG_DWORD", "/d", "0",
                              "/f"])
        self.process = subprocess.Popen(
            ["wine", self.exe, *self.args, *TRAY_ARGUMENTS],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=self.env,
        )
        self._drain(self.process.stderr, self._stderr)
        self._drain(self.process.stdout, self._stdout_lines)
        try:
            url = self._tray_url()
        except BaseException:
            self.stop()
            raise
        self.start_line = START_LINE_PREFIX + url
        match = URL_PARTS.search(url)
        self.url = match.group(0)
        self.host = match.group(1)
        self.port = int(match.group(2))
        return self

    def _tray_url(self):
        """The overlay's address once the tray serves, with a bounded wait;
        ServerError if the tray ends first or does not serve in time."""
        deadline = time.monotonic() + START_TIMEOUT_S
        state = None
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                self.exit_code = self.process.returncode
                raise ServerError(f"the tray ended with exit code {self.exit_code} before it served; "
                                  f"stderr: {self.stderr()!r}")
            state = tray_probe(self.bin_dir, "state")
            match = TRAY_OVERLAY_LINE.search(state or "")
            if match:
                return match.group(1)
            time.sleep(TRAY_POLL_S)
        raise ServerError(f"the tray did not serve within {START_TIMEOUT_S:.0f} s; its state: {state!r}")

    def _first_line(self):
        """The start line, read with a bounded wait; ServerError if the server
        ends first (exit_code then says why) or stays silent."""
        deadline = time.monotonic() + START_TIMEOUT_S
        out = self.process.stdout
        line = b""
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0:
                raise ServerError(f"no start line within {START_TIMEOUT_S:.0f} s; stderr: {self.stderr()!r}")
            ready, _, _ = select.select([out], [], [], left)
            if not ready:
                continue
            byte = os.read(out.fileno(), 1)
            if not byte:
                self.exit_code = self.process.wait(timeout=STOP_TIMEOUT_S)
                raise ServerError(
                    f"the server ended with exit code {self.exit_code} before its start line; "
                    f"stdout: {line!r}; stderr: {self.stderr()!r}"
                )
            line += byte
        text = line.decode("utf-8")
        if not URL_PATTERN.search(text):
            raise ServerError(f"no URL in the start line {text!r}")
        return text.rstrip("\r\n")

    def _drain(self, stream, into):
        """Keeps reading a pipe so that the server never blocks on it."""

        def read():
            for chunk in iter(lambda: stream.readline(), b""):
                into.append(chunk.decode("utf-8", "replace"))

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        self._readers.append(reader)

    def stderr(self):
        return "".join(self._stderr)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def interrupt(self):
        """Ctrl+C, as a console sends it: Wine turns SIGINT into CTRL_C_EVENT.
        The tray, which has no console, is told Quit, as its menu would."""
        if HOST == "tray":
            self._quitting = subprocess.Popen(
                ["wine", os.path.join(self.bin_dir, TRAY_PROBE_EXE), "quit"],
                stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
            )
            return
        os.kill(self.process.pid, signal.SIGINT)

    def wait(self, timeout=STOP_TIMEOUT_S):
        """The exit code; ServerError if the server still runs after timeout."""
        try:
            self.exit_code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise ServerError(f"the server still runs {timeout:.1f} s later") from None
        for reader in self._readers:
            reader.join(timeout=STOP_TIMEOUT_S)
        self._reap_quitting()
        return self.exit_code

    def _reap_quitting(self):
        if self._quitting is not None:
            try:
                self._quitting.wait(timeout=STOP_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                self._quitting.kill()
                try:
                    self._quitting.wait(timeout=STOP_TIMEOUT_S)
                except subprocess.TimeoutExpired:
                    raise ServerError(f"the tray's quit probe (PID {self._quitting.pid}) outlived SIGKILL "
                                      f"by {STOP_TIMEOUT_S:.1f} s") from None
            self._quitting = None

    def stop(self):
        """Ends the server: Ctrl+C first, then SIGKILL if it does not end.
        Returns its exit code (None if it had to be killed)."""
        if self.process is None:
            return None
        if self.process.poll() is None:
            try:
                self.interrupt()
                return self.wait()
            except ServerError:
                self.process.kill()
                self.process.wait(timeout=STOP_TIMEOUT_S)
                self._reap_quitting()
                self.exit_code = None
                return None
            finally:
                self._close_pipes()
        self.exit_code = self.process.returncode
        self._close_pipes()
        return self.exit_code

    def _close_pipes(self):
        for reader in self._readers:
            reader.join(timeout=STOP_TIMEOUT_S)
        for stream in (self.process.stdout, self.process.stderr):
            if stream:
                stream.close()


class Response:
    def __init__(self, status, reason, headers, body):
        self.status = status
        self.reason = reason
        self.headers = headers  # names in lower case; a name given twice keeps its last value
        self.header_list = None  # (name, value) pairs as sent
        self.body = body

    def json(self):
        return json.loads(self.body.decode("utf-8"))

    def text(self):
        return self.body.decode("utf-8")

    def __repr__(self):
        return f"<{self.status} {self.reason} {self.headers} {self.body[:200]!r}>"


def host_header(server):
    return f"{server.host}:{server.port}"


def request(server, method, path, host=DEFAULT_HOST, headers=(), body=None, timeout=REQUEST_TIMEOUT_S):
    """One request on a connection of its own. host: the Host header's value;
    DEFAULT_HOST for the server's own address, None for no Host at all.
    body: bytes sent with a Content-Length."""
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=timeout)
    try:
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        if host is DEFAULT_HOST:
            host = host_header(server)
        if host is not None:
            connection.putheader("Host", host)
        for name, value in headers:
            connection.putheader(name, value)
        if body is not None:
            connection.putheader("Content-Length", str(len(body)))
        connection.endheaders(body)
        answer = connection.getresponse()
        body = answer.read()
        response = Response(answer.status, answer.reason, {k.lower(): v for k, v in answer.getheaders()}, body)
        response.header_list = answer.getheaders()
        return response
    finally:
        connection.close()


class EventReader:
    """An /events stream read as a browser's EventSource reads it, with a
    bounded wait on every read."""

    def __init__(self, server, path="/events", host=DEFAULT_HOST, timeout=REQUEST_TIMEOUT_S):
        if host is DEFAULT_HOST:
            host = host_header(server)
        self.socket = socket.create_connection(("127.0.0.1", server.port), timeout=timeout)
        self._buffer = b""
        self._closed = False
        self.retry = None
        self.comments = []
        head = f"GET {path} HTTP/1.1\r\nHost: {host}\r\nAccept: text/event-stream\r\n\r\n"
        self.socket.sendall(head.encode("ascii"))
        header = self._read_until(b"\r\n\r\n", timeout, "the response header")
        lines = header.decode("latin-1").split("\r\n")
        self.status_line = lines[0]
        self.status = int(lines[0].split(" ")[1])
        self.headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            self.headers[name.strip().lower()] = value.strip()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self.socket.close()

    def _fill(self, deadline, what):
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError(f"no {what} in time")
        self.socket.settimeout(left)
        try:
            chunk = self.socket.recv(65536)
        except socket.timeout:
            raise TimeoutError(f"no {what} in time") from None
        except ConnectionResetError:
            chunk = b""
        if not chunk:
            self._closed = True
            raise EOFError(f"the stream closed before {what}")
        self._buffer += chunk

    def _read_until(self, mark, timeout, what):
        deadline = time.monotonic() + timeout
        while mark not in self._buffer:
            self._fill(deadline, what)
        block, _, self._buffer = self._buffer.partition(mark)
        return block

    def next_event(self, timeout, until_comment=False):
        """The next event (name, data) that has data, as EventSource
        dispatches it; retry hints and comments are kept aside. With
        until_comment, returns (None, comment) at the first comment instead."""
        deadline = time.monotonic() + timeout
        while True:
            comment_count = len(self.comments)
            block = self._read_until(b"\n\n", max(0.0, deadline - time.monotonic()), "event")
            name, data = "message", []
            for line in block.decode("utf-8").split("\n"):
                field, _, value = line.partition(":")
                value = value[1:] if value.startswith(" ") else value
                if field == "":
                    self.comments.append(value)
                elif field == "event":
                    name = value
                elif field == "data":
                    data.append(value)
                elif field == "retry":
                    self.retry = int(value)
            if data:
                return name, "\n".join(data)
            if until_comment and len(self.comments) > comment_count:
                return None, self.comments[-1]

    def next_status(self, timeout):
        """The object of the next status event."""
        name, data = self.next_event(timeout)
        if name != "status":
            raise AssertionError(f"an event named {name!r} instead of status: {data!r}")
        return json.loads(data)

    def wait_status(self, accept, timeout, what):
        """The first status event that accept() takes, within timeout;
        AssertionError naming what was awaited and the last status seen."""
        deadline = time.monotonic() + timeout
        last = None
        while True:
            try:
                status = self.next_status(max(0.0, deadline - time.monotonic()))
            except TimeoutError:
                raise AssertionError(f"no status event with {what} within {timeout} s; last one: {last}") from None
            if accept(status):
                return status
            last = status

    def wait_closed(self, timeout):
        """True once the server has ended the stream within timeout."""
        deadline = time.monotonic() + timeout
        try:
            while not self._closed:
                self._fill(deadline, "the end of the stream")
        except EOFError:
            return True
        except TimeoutError:
            return False
        return True


def main(argv):
    if len(argv) < 2:
        print("usage: serve_run.py BIN_DIR [SERVER ARGS...]", file=sys.stderr)
        return 2
    server = Server(argv[1], *argv[2:])
    stopping = threading.Event()

    def on_signal(number, frame):
        stopping.set()

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    def watch_stdin():
        while sys.stdin.buffer.read(4096):
            pass
        stopping.set()

    threading.Thread(target=watch_stdin, daemon=True).start()
    try:
        server.start()
    except ServerError as failure:
        print(f"serve_run.py: {failure}", file=sys.stderr)
        if server.exit_code is not None:
            return server.exit_code
        return 1
    print(server.start_line, flush=True)
    shown = 0
    while not stopping.is_set() and server.running():
        while shown < len(server._stdout_lines):
            sys.stdout.write(server._stdout_lines[shown])
            sys.stdout.flush()
            shown += 1
        stopping.wait(0.1)
    code = server.stop()
    sys.stderr.write(server.stderr())
    return 1 if code is None else code


def run_tests(module):
    """unittest.main for a server test script whose first argument is the
    build's bin folder: the folder becomes the script's BIN_DIR."""
    module.BIN_DIR = sys.argv.pop(1)
    unittest.main(module=module, verbosity=2)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
