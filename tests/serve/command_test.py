"""trackbeacon-status --serve as a command: its start line, its exit codes
(4 for a port in use, 2 for a bad command line), the warning for an address
other than loopback, and Ctrl+C, which closes every stream and exits 0.

usage: command_test.py BIN_DIR [unittest arguments]"""

import os
import socket
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_run  # noqa: E402
import status_tools  # noqa: E402
from serve_run import EXIT_PORT_IN_USE, EventReader, Server, ServerError, request  # noqa: E402

BIN_DIR = None
EXIT_DONE = 0
EXIT_USAGE = 2
# A documentation address (TEST-NET-1): never one of this machine's.
FOREIGN_ADDRESS = "192.0.2.1"
STOP_BOUND_S = 5.0
STREAM_COUNT = 4


def failed_start(*args):
    """Starts a server that must not start; returns (exit code, stderr)."""
    server = Server(BIN_DIR, *args)
    try:
        server.start()
    except ServerError:
        return server.exit_code, server.stderr()
    server.stop()
    raise AssertionError(f"the server started with {args}: {server.start_line}")


class StartTest(unittest.TestCase):
    def test_start_line_names_the_real_port(self):
        with Server(BIN_DIR) as server:
            self.assertRegex(server.start_line, r"^TrackBeacon status at http://127\.0\.0\.1:\d+/$")
            self.assertNotEqual(server.port, 0)
            self.assertEqual(request(server, "GET", "/status.json").status, 200)

    def test_ipv6_loopback(self):
        with Server(BIN_DIR, "--listen", "::1") as server:
            self.assertRegex(server.start_line, r"http://\[::1\]:\d+/$")
            self.assertEqual(server.stderr(), "", "no warning for loopback")

    def test_port_in_use_exits_4(self):
        cases = ["another trackbeacon-status", "a Linux program"]
        for name in cases:
            with self.subTest(name):
                if name == cases[0]:
                    holder = Server(BIN_DIR).start()
                    port = holder.port
                else:
                    holder = socket.socket()
                    holder.bind(("127.0.0.1", 0))
                    holder.listen()
                    port = holder.getsockname()[1]
                try:
                    code, stderr = failed_start("--port", str(port))
                finally:
                    (holder.stop if name == cases[0] else holder.close)()
                self.assertEqual(code, EXIT_PORT_IN_USE, f"{name}: {stderr}")
                self.assertIn(f"port {port}", stderr, name)
                self.assertIn("in use", stderr, name)

    def test_address_that_is_not_ours_exits_4_after_the_warning(self):
        code, stderr = failed_start("--listen", FOREIGN_ADDRESS)
        self.assertEqual(code, EXIT_PORT_IN_USE, stderr)
        self.assertIn("visible to the network", stderr)

    def test_a_name_is_no_address(self):
        code, stderr = failed_start("--listen", "localhost")
        self.assertEqual(code, EXIT_PORT_IN_USE, stderr)
        self.assertIn("numeric", stderr)
        self.assertNotIn("visible to the network", stderr)

    def test_bad_command_lines_are_usage_errors(self):
        cases = [
            ("port too big", ["--serve", "--port", "65536"]),
            ("port not a number", ["--serve", "--port", "80a"]),
            ("port missing", ["--serve", "--port"]),
            ("port twice", ["--serve", "--port", "1", "--port", "2"]),
            ("port without serve", ["--port", "8080"]),
            ("listen without serve", ["--listen", "127.0.0.1"]),
            ("listen missing", ["--serve", "--listen"]),
            ("serve with json", ["--serve", "--json"]),
            ("serve with watch", ["--serve", "--watch"]),
        ]
        for name, args in cases:
            with self.subTest(name):
                result = status_tools.run_tool(BIN_DIR, status_tools.STATUS_EXE, *args)
                self.assertEqual(result.returncode, EXIT_USAGE, f"{name}: {result.stderr!r}")
                self.assertIn(b"usage:", result.stderr, name)

    def test_help_names_the_server(self):
        result = status_tools.run_tool(BIN_DIR, status_tools.STATUS_EXE, "--help")
        self.assertEqual(result.returncode, EXIT_DONE)
        for option in (b"--serve", b"--port", b"--listen", b"41875", b"4 "):
            self.assertIn(option, result.stdout, option)


class StopTest(unittest.TestCase):
    def test_ctrl_c_closes_every_stream_and_exits_0(self):
        server = Server(BIN_DIR).start()
        self.addCleanup(server.stop)
        streams = [EventReader(server) for _ in range(STREAM_COUNT)]
        for stream in streams:
            self.addCleanup(stream.close)
            stream.next_status(5)
        idle = socket.create_connection(("127.0.0.1", server.port), timeout=STOP_BOUND_S)
        self.addCleanup(idle.close)
        started = time.monotonic()
        server.interrupt()
        for index, stream in enumerate(streams):
            self.assertTrue(stream.wait_closed(STOP_BOUND_S), f"stream {index} still open after Ctrl+C")
        idle.settimeout(STOP_BOUND_S)
        self.assertEqual(idle.recv(1), b"", "an idle connection is closed too")
        self.assertEqual(server.wait(STOP_BOUND_S), EXIT_DONE, server.stderr())
        print(f"Ctrl+C to exit with {STREAM_COUNT} streams: {(time.monotonic() - started) * 1000:.0f} ms",
              file=sys.stderr)


if __name__ == "__main__":
    serve_run.run_tests(sys.modules[__name__])
