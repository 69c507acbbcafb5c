"""The status server's HTTP behaviour: every endpoint's status, headers and
body, the refusals (404, 405, 421, 431, 400, 503) and UTF-8 text, against
trackbeacon-status --serve under Wine.

usage: http_test.py BIN_DIR [unittest arguments]"""

import json
import os
import socket
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_run  # noqa: E402
import status_tools  # noqa: E402
from serve_run import EventReader, Server, request  # noqa: E402

BIN_DIR = None
OVERLAY_PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "companions", "server", "overlay.html")
SETTLE_TIMEOUT_S = 10.0
POLL_S = 0.05
# The server's bounds, as it documents them.
MAX_HEADER_BYTE_COUNT = 8 * 1024
MAX_EVENT_STREAM_COUNT = 96
MAX_BODY_BYTE_COUNT = 4 * 1024
HEARTBEAT_S = 15.0
HEARTBEAT_SLACK_S = 3.0

TRACK = ("Harbour Lights", "The Lamplighters", "Signals at Night")


def wait_for_json(server, expected_bytes, what):
    """Polls /status.json until its body is expected_bytes (the feed hands
    the server each settled change of the key)."""
    deadline = time.monotonic() + SETTLE_TIMEOUT_S
    body = None
    while time.monotonic() < deadline:
        body = request(server, "GET", "/status.json").body
        if body == expected_bytes:
            return
        time.sleep(POLL_S)
    raise AssertionError(f"{what}: /status.json stayed {body!r}, expected {expected_bytes!r}")


def raw_exchange(server, data, timeout=10.0):
    """Sends data on a connection of its own and reads until the server
    closes it; returns what came back (a reset after an answer keeps the
    answer)."""
    with socket.create_connection(("127.0.0.1", server.port), timeout=timeout) as connection:
        connection.sendall(data)
        received = b""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                chunk = connection.recv(65536)
            except ConnectionResetError:
                raise AssertionError(f"reset after {received[:120]!r}") from None
            if not chunk:
                return received
            received += chunk
        raise AssertionError(f"the connection stayed open; got {received[:120]!r}")


class ServerCase(unittest.TestCase):
    """One server for the class, with TrackBeacon running and TRACK playing."""

    @classmethod
    def setUpClass(cls):
        cls.program = status_tools.Program(BIN_DIR).start()
        cls.addClassCleanup(cls.program.stop)
        status_tools.send(BIN_DIR, "play", *TRACK)
        cls.server = Server(BIN_DIR).start()
        cls.addClassCleanup(cls.server.stop)
        wait_for_json(cls.server, status_tools.stored_json(BIN_DIR), "the track written before the start")


class EndpointTest(ServerCase):
    def test_status_json_is_the_readers_object(self):
        response = request(self.server, "GET", "/status.json")
        self.assertEqual(response.status, 200)
        self.assertEqual(response.headers["content-type"], "application/json; charset=utf-8")
        self.assertEqual(response.headers["cache-control"], "no-store")
        self.assertEqual(response.body, status_tools.stored_json(BIN_DIR))
        status = response.json()
        self.assertEqual(list(status), ["playing", "title", "artist", "album", "running", "updated",
                                        "app", "cover", "duration_ms", "position_ms", "position_at", "rate"])
        self.assertEqual((status["playing"], status["title"], status["artist"], status["album"]), (True, *TRACK))
        # A messenger sender's track: nothing of the extras is known.
        for field in ("app", "cover", "duration_ms", "position_ms", "position_at", "rate"):
            self.assertIsNone(status[field], field)

    def test_status_txt_templates(self):
        cases = [
            ("default", "/status.txt", "The Lamplighters - Harbour Lights"),
            ("title only", "/status.txt?template=%7Btitle%7D", "Harbour Lights"),
            ("plus as space", "/status.txt?template=%7Bartist%7D+on+%7Balbum%7D", "The Lamplighters on Signals at Night"),
            ("braces", "/status.txt?template=%7B%7B%7Btitle%7D%7D%7D", "{Harbour Lights}"),
            ("playing", "/status.txt?template=%7Bplaying%7D", "true"),
            ("other parameters ignored", "/status.txt?v=2&template=%7Balbum%7D", "Signals at Night"),
            ("empty template", "/status.txt?template=", ""),
        ]
        for name, path, line in cases:
            with self.subTest(name):
                response = request(self.server, "GET", path)
                self.assertEqual(response.status, 200, name)
                self.assertEqual(response.headers["content-type"], "text/plain; charset=utf-8", name)
                self.assertEqual(response.headers["cache-control"], "no-store", name)
                self.assertEqual(response.text(), line, name)

    def test_unsound_templates_are_client_errors(self):
        cases = [
            ("unknown placeholder", "/status.txt?template=%7Bnope%7D"),
            ("unclosed brace", "/status.txt?template=%7Btitle"),
            ("broken escape", "/status.txt?template=%zz"),
            ("cut escape", "/status.txt?template=%7"),
            ("given twice", "/status.txt?template=a&template=b"),
            ("not UTF-8", "/status.txt?template=%FF"),
            ("events too", "/events?template=%7Bnope%7D"),
        ]
        for name, path in cases:
            with self.subTest(name):
                response = request(self.server, "GET", path)
                self.assertEqual(response.status, 400, name)
                self.assertEqual(response.headers["content-type"], "text/plain; charset=utf-8", name)
                self.assertTrue(response.text().strip(), f"{name}: the problem is named")

    def test_page_is_the_overlay_file(self):
        response = request(self.server, "GET", "/?template=%7Btitle%7D")
        self.assertEqual(response.status, 200)
        self.assertEqual(response.headers["content-type"], "text/html; charset=utf-8")
        with open(OVERLAY_PAGE, "rb") as page:
            self.assertEqual(response.body, page.read())

    def test_head_gives_the_headers_of_get(self):
        for path in ("/", "/status.json", "/status.txt", "/status.txt?template=%7Btitle%7D"):
            with self.subTest(path):
                got = request(self.server, "GET", path)
                head = request(self.server, "HEAD", path)
                self.assertEqual(head.status, 200, path)
                self.assertEqual(head.body, b"", path)
                self.assertEqual(head.headers["content-length"], str(len(got.body)), path)
                self.assertEqual(head.headers["content-type"], got.headers["content-type"], path)
        head = request(self.server, "HEAD", "/events")
        self.assertEqual((head.status, head.body), (200, b""), "/events")
        self.assertEqual(head.headers["content-type"], "text/event-stream", "/events")

    def test_no_page_elsewhere_may_read_it(self):
        for path in ("/", "/status.json", "/status.txt", "/nope"):
            with self.subTest(path):
                response = request(self.server, "GET", path, headers=[("Origin", "http://example.com")])
                names = [name.lower() for name, _ in response.header_list]
                self.assertFalse([n for n in names if n.startswith("access-control-")], f"{path}: {names}")
        with EventReader(self.server) as events:
            self.assertFalse([n for n in events.headers if n.startswith("access-control-")], "/events")

    def test_keep_alive_serves_one_request_after_another(self):
        import http.client

        connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=10)
        try:
            for index, path in enumerate(["/status.json", "/status.txt", "/nope", "/", "/status.json"]):
                connection.request("GET", path, headers={"Host": serve_run.host_header(self.server)})
                response = connection.getresponse()
                response.read()
                self.assertIn(response.status, (200, 404), f"request {index} {path}")
        finally:
            connection.close()


class EventsTest(ServerCase):
    def test_stream_starts_with_retry_and_the_status(self):
        with EventReader(self.server) as events:
            self.assertEqual(events.status, 200)
            self.assertEqual(events.headers["content-type"], "text/event-stream")
            self.assertEqual(events.headers["cache-control"], "no-store")
            self.assertNotIn("content-length", events.headers)
            status = events.next_status(5)
            self.assertIsNotNone(events.retry, "a retry: hint before the first event")
        expected = json.loads(status_tools.stored_json(BIN_DIR))
        expected["line"] = "The Lamplighters - Harbour Lights"
        self.assertEqual(status, expected)
        self.assertEqual(list(status)[-1], "line")

    def test_heartbeat_comment_on_a_quiet_stream(self):
        with EventReader(self.server) as events:
            events.next_status(5)
            # One timer serves every stream: the first comment comes within
            # one interval of the stream's start.
            name, comment = events.next_event(HEARTBEAT_S + HEARTBEAT_SLACK_S, until_comment=True)
        self.assertIsNone(name, f"a comment, not an event: {comment!r}")

    def test_line_follows_the_template(self):
        with EventReader(self.server, "/events?template=%E2%99%AA%20%7Btitle%7D") as events:
            self.assertEqual(events.next_status(5)["line"], "\u266a Harbour Lights")

    def test_streams_past_the_bound_get_503(self):
        streams = []
        try:
            for index in range(MAX_EVENT_STREAM_COUNT):
                streams.append(EventReader(self.server))
                self.assertEqual(streams[-1].status, 200, f"stream {index}")
            refused = request(self.server, "GET", "/events")
            self.assertEqual(refused.status, 503)
            self.assertTrue(refused.headers.get("retry-after", "").isdigit(), refused.headers)
            # Everything else keeps answering.
            self.assertEqual(request(self.server, "GET", "/status.json").status, 200)
            self.assertEqual(request(self.server, "GET", "/").status, 200)
        finally:
            for stream in streams:
                stream.close()
        # Closed streams free their places at once.
        deadline = time.monotonic() + SETTLE_TIMEOUT_S
        while True:
            with EventReader(self.server) as again:
                if again.status == 200:
                    break
            self.assertLess(time.monotonic(), deadline, "a stream is accepted again after the others closed")
            time.sleep(POLL_S)


class RefusalTest(ServerCase):
    def test_unknown_paths_404(self):
        for path in ("/nope", "/status.json/", "/STATUS.JSON", "/status", "/events/x", "//status.json", "/%2e%2e/"):
            with self.subTest(path):
                response = request(self.server, "GET", path)
                self.assertEqual(response.status, 404, path)
                self.assertEqual(response.headers["content-type"], "text/plain; charset=utf-8", path)

    def test_other_methods_405(self):
        for method in ("POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE", "BREW"):
            for path in ("/", "/status.json", "/events"):
                with self.subTest(f"{method} {path}"):
                    response = request(self.server, method, path)
                    self.assertEqual(response.status, 405, f"{method} {path}")
                    self.assertEqual(response.headers.get("allow"), "GET, HEAD", f"{method} {path}")

    def test_a_request_body_is_read_and_bounded(self):
        cases = [("small body", b"x" * 5, 405), ("body past the bound", b"x" * (MAX_BODY_BYTE_COUNT + 1), 413)]
        for name, body, status in cases:
            with self.subTest(name):
                response = request(self.server, "POST", "/status.json", body=body)
                self.assertEqual(response.status, status, name)

    def test_foreign_or_missing_host_421(self):
        port = self.server.port
        allowed = [f"127.0.0.1:{port}", f"localhost:{port}", f"LocalHost:{port}", f"[::1]:{port}"]
        refused = [
            ("missing", None),
            ("empty", ""),
            ("rebinding name", f"attacker.example:{port}"),
            ("name ending in localhost", f"evil-localhost:{port}"),
            ("subdomain of localhost's address", f"127.0.0.1.nip.io:{port}"),
            ("no port", "127.0.0.1"),
            ("no port, localhost", "localhost"),
            ("other port", f"127.0.0.1:{port + 1 if port < 65535 else port - 1}"),
            ("empty port", "localhost:"),
            ("two ports", f"localhost:{port}:{port}"),
            ("other loopback address", f"127.0.0.2:{port}"),
            ("IPv6 without brackets", f"::1:{port}"),
        ]
        for host in allowed:
            for path in ("/", "/status.json", "/status.txt", "/nope"):
                with self.subTest(f"allowed {host} {path}"):
                    response = request(self.server, "GET", path, host=host)
                    self.assertIn(response.status, (200, 404), f"{host} {path}")
        for name, host in refused:
            for path in ("/", "/status.json", "/status.txt", "/events", "/nope"):
                with self.subTest(f"{name} {path}"):
                    response = request(self.server, "GET", path, host=host)
                    self.assertEqual(response.status, 421, f"{name} {path}")
                    self.assertNotIn(b"Harbour", response.body, f"{name} {path}")

    def test_oversized_request_431_is_read_not_reset(self):
        host = serve_run.host_header(self.server)
        cases = [
            ("one long header", f"GET /status.json HTTP/1.1\r\nHost: {host}\r\nX-Big: {'a' * 9000}\r\n\r\n"),
            ("many headers", f"GET /status.json HTTP/1.1\r\nHost: {host}\r\n" + "X-Many: abcdefghij\r\n" * 700 + "\r\n"),
            ("long request line", f"GET /status.txt?template={'a' * 9000} HTTP/1.1\r\nHost: {host}\r\n\r\n"),
            ("huge header, still sending", f"GET / HTTP/1.1\r\nHost: {host}\r\nX-Big: {'b' * 60000}\r\n\r\n"),
        ]
        for name, data in cases:
            with self.subTest(name):
                answer = raw_exchange(self.server, data.encode("ascii"))
                self.assertTrue(answer.startswith(b"HTTP/1.1 431 "), f"{name}: {answer[:80]!r}")
                self.assertIn(str(MAX_HEADER_BYTE_COUNT).encode(), answer, f"{name}: the limit is named")

    def test_headers_just_within_the_bound_are_served(self):
        host = serve_run.host_header(self.server)
        head = f"GET /status.json HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\nX-Fill: "
        fill = MAX_HEADER_BYTE_COUNT - len(head) - len("\r\n\r\n") - 64
        answer = raw_exchange(self.server, (head + "f" * fill + "\r\n\r\n").encode("ascii"))
        self.assertTrue(answer.startswith(b"HTTP/1.1 200 "), answer[:80])

    def test_garbage_is_a_400(self):
        for name, data in [("not HTTP", b"HELLO THERE\r\n\r\n"), ("bad version", b"GET / HTTP/9\r\n\r\n")]:
            with self.subTest(name):
                answer = raw_exchange(self.server, data)
                self.assertTrue(answer.startswith(b"HTTP/1.1 400 "), f"{name}: {answer[:80]!r}")
        self.assertEqual(request(self.server, "GET", "/status.json").status, 200, "still serving")


class Utf8Test(unittest.TestCase):
    """Text that is not ASCII comes through exactly as stored."""

    def check_exact(self, server, name):
        stored = status_tools.stored_json(BIN_DIR)
        wait_for_json(server, stored, name)
        status = json.loads(stored)
        line = f"{status['artist']} - {status['title']}"
        text = request(server, "GET", "/status.txt")
        self.assertEqual(text.body, line.encode("utf-8"), name)
        album = request(server, "GET", "/status.txt?template=%7Balbum%7D")
        self.assertEqual(album.body, status["album"].encode("utf-8"), name)
        with EventReader(server) as events:
            event = events.next_status(5)
        self.assertEqual(event, dict(status, line=line), name)
        return status

    def test_text_written_in_full_unicode(self):
        title, artist, album = "Café Жёлтый 東京 🎵", "Zoë & Ñandú", "Ὀδύσσεια 한국어 😀"
        with status_tools.Program(BIN_DIR), Server(BIN_DIR) as server:
            status_tools.write_key(BIN_DIR, True, title, artist, album)
            status = self.check_exact(server, "written with reg")
            self.assertEqual((status["title"], status["artist"], status["album"]), (title, artist, album))

    def test_what_the_program_keeps_of_a_utf16_announcement(self):
        title, artist, album = "Café Жёлтый", "東京 Band", "Rock 🎵"
        with status_tools.Program(BIN_DIR), Server(BIN_DIR) as server:
            status_tools.send(BIN_DIR, "play", title, artist, album)
            status = self.check_exact(server, "a UTF-16 announcement")
        # TrackBeacon keeps one byte per UTF-16 unit and reads it in the ANSI
        # code page (1252 in the test session): é survives, Cyrillic, CJK and
        # emoji become other characters, control characters among them, which
        # JSON escapes and UTF-8 carries as they are.
        expected = tuple(kept_of_utf16(text) for text in (title, artist, album))
        self.assertEqual((status["title"], status["artist"], status["album"]), expected)
        self.assertEqual(expected[0], "Caf\u00e9 \x16Q;BK9")


def kept_of_utf16(text):
    """What TrackBeacon stores of text sent as UTF-16 under code page 1252."""
    units = text.encode("utf-16-le")
    kept = bytes(units[index] for index in range(0, len(units), 2))
    # The five bytes 1252 leaves undefined are read as the C1 controls.
    return "".join(chr(byte) if byte in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else bytes([byte]).decode("cp1252")
                   for byte in kept)

if __name__ == "__main__":
    serve_run.run_tests(sys.modules[__name__])
