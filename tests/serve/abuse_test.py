"""The status server under abuse: many requests in a row and at once, event
streams held open while /status.json is asked for, garbage, truncated and
slow requests, connections opened and left idle. After each, the server
still answers, and its handles and private bytes return to where they were.

The server runs under Wine as a copy of trackbeacon-status.exe with a name of
its own, so that footprint_probe.exe (a Windows reader of another process's
handles and private bytes, in the same Wine session) finds exactly this
process while other tests run their own servers.

usage: abuse_test.py BIN_DIR [unittest arguments]"""

import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_run  # noqa: E402
import status_tools  # noqa: E402
from serve_run import EventReader, Server, request  # noqa: E402

BIN_DIR = None
SERVER_COPY = "trackbeacon-status-abuse.exe"
PROBE_EXE = "footprint_probe.exe"
PROBE_TIMEOUT_S = 30.0

# The server's bounds, from companions/server/serve_limits.h.
IDLE_TIMEOUT_S = 30.0
REQUEST_TIMEOUT_S = 10.0
MAX_CONNECTION_COUNT = 256
# How much later than its own timeout the server may close a connection: a
# timer fires on a loaded machine and a wineserver round trip later.
CLOSE_MARGIN_S = 10.0

SEQUENTIAL_COUNT = 1000
CONCURRENT_CLIENTS = 64
REQUESTS_PER_CLIENT = 10
STREAM_COUNT = 64
REQUESTS_WHILE_STREAMING = 200
# A request that waits behind open streams for longer than this has been
# starved: it is answered in milliseconds when nothing else runs, and a
# loaded machine with Wine adds tens of milliseconds, not seconds.
STARVED_S = 2.0
EVENT_TIMEOUT_S = 10.0
IDLE_CONNECTIONS = 16
SLOW_CONNECTIONS = 8
SLOW_BYTE_INTERVAL_S = 1.0
FLOOD_CONNECTIONS = MAX_CONNECTION_COUNT + 64

# Handles: every connection is a socket handle and an event handle or two in
# Wine; once the server has closed them the count is back to its idle value.
# A small allowance covers Wine's async I/O completing a moment later than
# the close the probe saw; a leak of one handle per connection or request is
# hundreds. The allowance is no excuse: the count is polled until it is back.
HANDLE_ALLOWANCE = 2
# Private bytes: the heap keeps memory it once needed (the high-water mark of
# 64 connections' buffers) committed for the next time, so the same abuse
# twice must not grow it further; a leak of one connection's buffers (12 KiB
# and more) per connection shows as megabytes over the second round.
MEMORY_ALLOWANCE_BYTES = 256 * 1024
SETTLE_TIMEOUT_S = 20.0
POLL_S = 0.2

TRACK = ("Harbour Lights", "The Lamplighters", "Signals at Night")


def probe():
    """pid, private bytes and handles of the server copy, from inside Wine."""
    result = subprocess.run(
        ["wine", os.path.join(BIN_DIR, PROBE_EXE), SERVER_COPY],
        stdin=subprocess.DEVNULL,
        capture_output=True,
        timeout=PROBE_TIMEOUT_S,
    )
    if result.returncode != 0:
        raise AssertionError(f"footprint_probe failed ({result.returncode}): {result.stderr!r}")
    fields = dict(pair.split("=", 1) for pair in result.stdout.decode("ascii").split())
    return {"private_bytes": int(fields["private_bytes"]), "handles": int(fields["handles"])}


def status_code(server, path="/status.json"):
    try:
        return request(server, "GET", path).status
    except OSError as failure:
        return f"no answer: {failure!r}"


def closed_by_server(connection, timeout):
    """Seconds until the server closed the connection; None if it still
    held it after timeout. Whatever arrives before the close is read."""
    start = time.monotonic()
    deadline = start + timeout
    while time.monotonic() < deadline:
        connection.settimeout(max(0.01, deadline - time.monotonic()))
        try:
            if not connection.recv(65536):
                return time.monotonic() - start
        except socket.timeout:
            return None
        except ConnectionResetError:
            return time.monotonic() - start
    return None


def connect(server):
    return socket.create_connection(("127.0.0.1", server.port), timeout=serve_run.REQUEST_TIMEOUT_S)


class AbuseTest(unittest.TestCase):
    """One server for every case; each case runs its abuse twice and checks
    the footprint after the second round."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="trackbeacon-abuse-")
        cls.addClassCleanup(shutil.rmtree, cls.scratch, True)
        shutil.copy(os.path.join(BIN_DIR, serve_run.SERVER_EXE), os.path.join(cls.scratch, SERVER_COPY))
        status_tools.write_key(BIN_DIR, True, *TRACK)
        cls.server = Server(BIN_DIR)
        cls.server.exe = os.path.join(cls.scratch, SERVER_COPY)
        cls.server.start()
        cls.addClassCleanup(cls.server.stop)
        # Warm: the first requests and the first stream allocate what the
        # server then keeps for its whole life.
        for _ in range(20):
            request(cls.server, "GET", "/status.json")
        with EventReader(cls.server) as reader:
            reader.next_status(EVENT_TIMEOUT_S)
        cls.idle = cls.settled(None)

    @classmethod
    def settled(cls, previous):
        """The footprint once the handle count is back near its idle value
        (polled: the server closes sockets on its own thread); previous None
        means the idle value itself is being taken."""
        deadline = time.monotonic() + SETTLE_TIMEOUT_S
        reading = probe()
        while time.monotonic() < deadline:
            time.sleep(POLL_S)
            nxt = probe()
            if previous is None and nxt == reading:
                return reading
            if previous is not None and nxt["handles"] <= cls.idle["handles"] + HANDLE_ALLOWANCE:
                return nxt
            reading = nxt
        return reading

    def run_twice(self, name, abuse):
        """Runs abuse twice; after each round the server answers, and after
        the second its handles are back at idle and its private bytes grew no
        further than over the first round."""
        footprints = []
        for round_number in (1, 2):
            abuse()
            self.assertEqual(status_code(self.server), 200, f"{name}, round {round_number}: /status.json afterwards")
            footprints.append(self.settled(self.idle))
        first, second = footprints
        print(f"\n{name}: handles {self.idle['handles']} idle, {first['handles']} / {second['handles']} after the rounds; "
              f"private bytes {self.idle['private_bytes'] // 1024} KiB idle, {first['private_bytes'] // 1024} / "
              f"{second['private_bytes'] // 1024} KiB after the rounds", file=sys.stderr)
        self.assertLessEqual(
            second["handles"],
            self.idle["handles"] + HANDLE_ALLOWANCE,
            f"{name}: handles idle {self.idle['handles']}, after round 1 {first['handles']}, "
            f"after round 2 {second['handles']}",
        )
        self.assertLessEqual(
            second["private_bytes"],
            first["private_bytes"] + MEMORY_ALLOWANCE_BYTES,
            f"{name}: private bytes idle {self.idle['private_bytes']}, after round 1 {first['private_bytes']}, "
            f"after round 2 {second['private_bytes']}",
        )
        self.assertTrue(self.server.running(), f"{name}: the server ended; stderr: {self.server.stderr()!r}")

    def test_requests_in_a_row_and_at_once(self):
        def sequential():
            statuses = [status_code(self.server) for _ in range(SEQUENTIAL_COUNT)]
            failed = [(i, s) for i, s in enumerate(statuses) if s != 200]
            self.assertEqual(len(failed), 0, f"{SEQUENTIAL_COUNT} sequential requests: {len(failed)} not answered "
                             f"200, the first (number, answer): {failed[:3]}")

        def concurrent():
            statuses = []
            lock = threading.Lock()

            def client():
                mine = [status_code(self.server) for _ in range(REQUESTS_PER_CLIENT)]
                with lock:
                    statuses.extend(mine)

            threads = [threading.Thread(target=client) for _ in range(CONCURRENT_CLIENTS)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join(timeout=serve_run.REQUEST_TIMEOUT_S * REQUESTS_PER_CLIENT)
            failed = [s for s in statuses if s != 200]
            self.assertEqual(len(statuses), CONCURRENT_CLIENTS * REQUESTS_PER_CLIENT, "concurrent: answers counted")
            self.assertEqual(len(failed), 0, f"{CONCURRENT_CLIENTS} concurrent clients: {len(failed)} answers other "
                             f"than 200, the first: {failed[:3]}")

        for name, abuse in (("sequential", sequential), ("concurrent", concurrent)):
            with self.subTest(name):
                self.run_twice(name, abuse)

    def test_open_streams_never_starve_status_json(self):
        name = f"{STREAM_COUNT} streams"
        changes = iter(range(1000))

        def streams_and_requests():
            readers = []
            try:
                for _ in range(STREAM_COUNT):
                    readers.append(EventReader(self.server))
                    self.assertEqual(readers[-1].status, 200, f"{name}: stream {len(readers)} refused")
                    readers[-1].next_status(EVENT_TIMEOUT_S)
                slowest = 0.0
                for _ in range(REQUESTS_WHILE_STREAMING):
                    start = time.monotonic()
                    self.assertEqual(status_code(self.server), 200, f"{name}: /status.json while they are open")
                    slowest = max(slowest, time.monotonic() - start)
                self.assertLess(slowest, STARVED_S, f"{name}: the slowest /status.json while they are open")
                # Every stream is served: a change of the key reaches each one.
                title = f"Stream check {next(changes)}"
                status_tools.write_key(BIN_DIR, True, title, TRACK[1], TRACK[2])
                for number, reader in enumerate(readers, 1):
                    reader.wait_status(lambda s: s.get("title") == title, EVENT_TIMEOUT_S, f"{name}: {title!r} on stream {number}")
            finally:
                for reader in readers:
                    reader.close()

        self.run_twice(name, streams_and_requests)

    def test_bad_requests_are_dropped(self):
        generator = random.Random(10)
        # What a broken or hostile client sends; each either gets an answer
        # (400, 431) and a close, or is closed, and never takes the server down.
        cases = [
            ("binary garbage", bytes(generator.randrange(256) for _ in range(4096))),
            ("garbage request line", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n"),
            ("no HTTP version", b"GET /status.json\r\n\r\n"),
            ("header without a colon", b"GET /status.json HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n"),
            ("bad chunk size", b"GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"),
            ("NUL in the target", b"GET /stat\x00us.json HTTP/1.1\r\nHost: x\r\n\r\n"),
            ("endless header line", b"GET / HTTP/1.1\r\nX: " + b"a" * 100000),
        ]
        truncated = [
            ("request line cut short", b"GET /status.js"),
            ("headers cut short", b"GET /status.json HTTP/1.1\r\nHost: 127.0.0.1\r\nAcc"),
            ("body cut short", b"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nabc"),
        ]

        def garbage():
            for case, data in cases:
                with connect(self.server) as connection:
                    try:
                        connection.sendall(data)
                    except (BrokenPipeError, ConnectionResetError):
                        pass  # closed before all of it was taken: a sound answer too
                    closed = closed_by_server(connection, REQUEST_TIMEOUT_S + CLOSE_MARGIN_S)
                    self.assertIsNotNone(closed, f"{case}: the server held the connection")
                self.assertEqual(status_code(self.server), 200, f"{case}: /status.json afterwards")

        def cut_short():
            for case, data in truncated:
                with connect(self.server) as connection:
                    connection.sendall(data)
                    connection.shutdown(socket.SHUT_WR)
                    closed = closed_by_server(connection, REQUEST_TIMEOUT_S + CLOSE_MARGIN_S)
                    self.assertIsNotNone(closed, f"{case}: the server held a half-closed connection")
                self.assertEqual(status_code(self.server), 200, f"{case}: /status.json afterwards")

        for name, abuse in (("garbage", garbage), ("truncated", cut_short)):
            with self.subTest(name):
                self.run_twice(name, abuse)

    def test_idle_and_slow_connections_are_closed(self):
        name = "idle and slow connections"

        def idle_and_slow():
            idle = [connect(self.server) for _ in range(IDLE_CONNECTIONS)]
            idle_deadline = time.monotonic() + IDLE_TIMEOUT_S + CLOSE_MARGIN_S
            slow = [connect(self.server) for _ in range(SLOW_CONNECTIONS)]
            try:
                # A slow client sends its request a byte at a time; the
                # request timeout bounds it however steadily the bytes come.
                trickle = b"GET /status.json HTTP/1.1\r\nX-Slow: " + b"a" * 1000
                closed_at = {}
                start = time.monotonic()
                position = 0
                while len(closed_at) < SLOW_CONNECTIONS:
                    elapsed = time.monotonic() - start
                    self.assertLess(elapsed, REQUEST_TIMEOUT_S + CLOSE_MARGIN_S,
                                    f"{name}: slow requests still open: {SLOW_CONNECTIONS - len(closed_at)}")
                    for number, connection in enumerate(slow):
                        if number in closed_at:
                            continue
                        try:
                            connection.sendall(trickle[position:position + 1])
                            connection.settimeout(0.001)
                            if connection.recv(65536) == b"":
                                closed_at[number] = elapsed
                        except socket.timeout:
                            pass
                        except (BrokenPipeError, ConnectionResetError):
                            closed_at[number] = elapsed
                    position += 1
                    # The server keeps answering others while it holds them.
                    self.assertEqual(status_code(self.server), 200, f"{name}: /status.json while slow ones trickle")
                    time.sleep(SLOW_BYTE_INTERVAL_S)
                self.assertGreater(min(closed_at.values()), REQUEST_TIMEOUT_S / 2,
                                   f"{name}: slow requests closed long before the request timeout: {closed_at}")
                # The idle ones go at the idle timeout, counted from their connect.
                for number, connection in enumerate(idle):
                    closed = closed_by_server(connection, max(0.1, idle_deadline - time.monotonic()))
                    self.assertIsNotNone(closed, f"{name}: idle connection {number} still open past the idle timeout")
            finally:
                for connection in idle + slow:
                    connection.close()

        self.run_twice(name, idle_and_slow)

    def test_more_connections_than_allowed(self):
        name = f"{FLOOD_CONNECTIONS} connections at once"

        def flood():
            connections = []
            try:
                for _ in range(FLOOD_CONNECTIONS):
                    connections.append(connect(self.server))
                head = f"GET /status.json HTTP/1.1\r\nHost: {serve_run.host_header(self.server)}\r\n\r\n".encode()
                answers = {}
                for connection in connections:
                    try:
                        connection.sendall(head)
                    except (BrokenPipeError, ConnectionResetError):
                        pass
                for connection in connections:
                    connection.settimeout(serve_run.REQUEST_TIMEOUT_S)
                    try:
                        first_line = connection.recv(65536).split(b"\r\n", 1)[0]
                    except (socket.timeout, ConnectionResetError):
                        first_line = b"closed"
                    key = first_line or b"closed"
                    answers[key] = answers.get(key, 0) + 1
                served = answers.get(b"HTTP/1.1 200 OK", 0)
                others = {k: v for k, v in answers.items() if k not in (b"HTTP/1.1 200 OK", b"closed")
                          and not k.startswith(b"HTTP/1.1 503")}
                self.assertEqual(others, {}, f"{name}: answers other than 200, 503 or a close")
                self.assertGreater(served, 0, f"{name}: none served: {answers}")
            finally:
                for connection in connections:
                    connection.close()

        self.run_twice(name, flood)


def main():
    global BIN_DIR
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    BIN_DIR = sys.argv.pop(1)
    program = unittest.main(exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
