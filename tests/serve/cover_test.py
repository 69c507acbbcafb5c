"""The bridge's extras as the status server shows them: the fields of
/status.json and of the status event, null where unknown; /cover with its
ETag, 304, 404 and bounds; a seek as one status event. The extras key is
written with reg.exe as the bridge leaves it, and the cover file beside it.

usage: cover_test.py BIN_DIR [unittest arguments]"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_run  # noqa: E402
import status_tools  # noqa: E402
from serve_run import EventReader, Server, request  # noqa: E402

BIN_DIR = None
SETTLE_TIMEOUT_S = 10.0
POLL_S = 0.05
# The server's bound on a cover file, as it documents it.
MAX_COVER_BYTE_COUNT = 6 * 1024 * 1024

TRACK = ("Harbour Lights", "The Lamplighters", "Signals at Night")
HELD_AT_UNIX_MS = 1_766_000_000_000  # 2025-12-17T19:33:20.000Z
TIMELINE = (241_000, 12_500, HELD_AT_UNIX_MS + 25, 125)
COVER = status_tools.png_bytes(3, 2, b"\x20\x40\x80\xff")
EXTRAS_FIELDS = ("app", "cover", "duration_ms", "position_ms", "position_at", "rate")


def wait_for_status(server, accept, what):
    """Polls /status.json until accept() takes its object."""
    deadline = time.monotonic() + SETTLE_TIMEOUT_S
    status = None
    while time.monotonic() < deadline:
        status = request(server, "GET", "/status.json").json()
        if accept(status):
            return status
        time.sleep(POLL_S)
    raise AssertionError(f"/status.json never showed {what}; last: {status}")


class CoverCase(unittest.TestCase):
    """One server for the class, with TrackBeacon running and TRACK playing;
    each test starts and ends without extras."""

    @classmethod
    def setUpClass(cls):
        status_tools.remove_extras()
        cls.program = status_tools.Program(BIN_DIR).start()
        cls.addClassCleanup(cls.program.stop)
        status_tools.send(BIN_DIR, "play", *TRACK)
        cls.server = Server(BIN_DIR).start()
        cls.addClassCleanup(cls.server.stop)
        wait_for_status(cls.server, lambda status: status["title"] == TRACK[0], "the track")

    def setUp(self):
        self.addCleanup(self.remove_extras)

    def remove_extras(self):
        status_tools.remove_extras()
        wait_for_status(self.server, lambda status: status["app"] is None, "the extras gone")

    def write_all(self, cover=COVER, **changes):
        status_tools.write_extras(TRACK, app="Spotify.exe", timeline=TIMELINE, cover=cover, **changes)


class FieldsTest(CoverCase):
    def test_fields_of_the_extras_and_null_where_unknown(self):
        self.write_all()
        status = wait_for_status(self.server, lambda status: status["app"] == "Spotify.exe", "the extras")
        self.assertEqual(list(status)[-len(EXTRAS_FIELDS):], list(EXTRAS_FIELDS))
        self.assertEqual(status["cover"], "/cover?v=" + status_tools.cover_hash(COVER))
        self.assertEqual((status["duration_ms"], status["position_ms"], status["position_at"], status["rate"]),
                         (241000, 12500, "2025-12-17T19:33:20.025Z", 1.25))

        # The same values for another track: a messenger sender's next one.
        status_tools.send(BIN_DIR, "play", "Morning Tide", TRACK[1], TRACK[2])
        status = wait_for_status(self.server, lambda status: status["title"] == "Morning Tide", "the next track")
        for field in EXTRAS_FIELDS:
            self.assertIsNone(status[field], f"{field} of the last track shown with the next")
        self.assertEqual(request(self.server, "GET", "/cover").status, 404)
        status_tools.send(BIN_DIR, "play", *TRACK)
        wait_for_status(self.server, lambda status: status["app"] == "Spotify.exe", "the extras again")

    def test_an_app_alone(self):
        status_tools.write_extras(TRACK, app="foobar2000.exe")
        status = wait_for_status(self.server, lambda status: status["app"] == "foobar2000.exe", "the app")
        for field in EXTRAS_FIELDS[1:]:
            self.assertIsNone(status[field], field)

    def test_a_seek_is_one_status_event_and_a_rewrite_none(self):
        self.write_all()
        wait_for_status(self.server, lambda status: status["app"] == "Spotify.exe", "the extras")
        with EventReader(self.server) as events:
            first = events.next_status(SETTLE_TIMEOUT_S)
            self.assertEqual(first["position_ms"], 12500)
            # A seek: the position and its moment, nothing else.
            status_tools.write_extras(None, timeline=(241_000, 200_000, HELD_AT_UNIX_MS + 9_000, 125))
            seek = events.next_status(SETTLE_TIMEOUT_S)
            self.assertEqual((seek["position_ms"], seek["position_at"]), (200000, "2025-12-17T19:33:29.000Z"))
            self.assertEqual(seek["cover"], first["cover"])
            # The same values again, then a pause: the pause is the next event.
            status_tools.write_extras(None, timeline=(241_000, 200_000, HELD_AT_UNIX_MS + 9_000, 125))
            status_tools.send(BIN_DIR, "stop")
            paused = events.next_status(SETTLE_TIMEOUT_S)
            self.assertFalse(paused["playing"], f"an event came between the seek and the stop: {paused}")
            for field in EXTRAS_FIELDS:
                self.assertIsNone(paused[field], f"{field} shown while stopped")
        status_tools.send(BIN_DIR, "play", *TRACK)
        wait_for_status(self.server, lambda status: status["title"] == TRACK[0] and status["playing"], "play")


class CoverRouteTest(CoverCase):
    def wait_for_cover(self):
        self.write_all()
        wait_for_status(self.server, lambda status: status["cover"] is not None, "the cover")
        return '"' + status_tools.cover_hash(COVER) + '"'

    def test_the_picture_with_its_etag(self):
        etag = self.wait_for_cover()
        response = request(self.server, "GET", "/cover?v=" + status_tools.cover_hash(COVER))
        self.assertEqual(response.status, 200)
        self.assertEqual(response.headers["content-type"], "image/png")
        self.assertEqual(response.headers["etag"], etag)
        self.assertEqual(response.headers["x-content-type-options"], "nosniff")
        self.assertEqual(response.body, COVER)
        head = request(self.server, "HEAD", "/cover")
        self.assertEqual((head.status, head.body, head.headers["content-length"]), (200, b"", str(len(COVER))))

    def test_if_none_match(self):
        etag = self.wait_for_cover()
        cases = [
            ("its own tag", etag, 304),
            ("weak", "W/" + etag, 304),
            ("among others", '"0000000000000000", ' + etag, 304),
            ("any", "*", 304),
            ("another picture's", '"0000000000000000"', 200),
            ("unquoted", etag.strip('"'), 200),
        ]
        for name, header, expected in cases:
            with self.subTest(name):
                response = request(self.server, "GET", "/cover", headers=[("If-None-Match", header)])
                self.assertEqual(response.status, expected)
                self.assertEqual(response.headers["etag"], etag)
                self.assertEqual(response.body, b"" if expected == 304 else COVER)

    def test_none_is_404_with_the_reason(self):
        response = request(self.server, "GET", "/cover")
        self.assertEqual(response.status, 404)
        self.assertIn("no cover now", response.text())

    def test_a_file_past_the_bound_is_refused(self):
        oversized = COVER + b"\0" * (MAX_COVER_BYTE_COUNT + 1 - len(COVER))
        status_tools.write_extras(TRACK, app="Spotify.exe", cover=oversized)
        status = wait_for_status(self.server, lambda status: status["app"] == "Spotify.exe", "the extras")
        self.assertIsNone(status["cover"], "a cover named that /cover refuses")
        response = request(self.server, "GET", "/cover")
        self.assertEqual(response.status, 404)
        self.assertIn(f"larger than {MAX_COVER_BYTE_COUNT} bytes", response.text())

    def test_a_file_other_than_its_hash_is_not_served(self):
        status_tools.write_extras(TRACK, app="Spotify.exe", cover=COVER, cover_hash_text="0123456789abcdef")
        status = wait_for_status(self.server, lambda status: status["app"] == "Spotify.exe", "the extras")
        self.assertIsNone(status["cover"])
        self.assertEqual(request(self.server, "GET", "/cover").status, 404)

    def test_only_for_its_own_host(self):
        self.wait_for_cover()
        for name, host in [("another site", "evil.example"), ("none", None)]:
            with self.subTest(name):
                response = request(self.server, "GET", "/cover", host=host)
                self.assertEqual(response.status, 421)
                self.assertNotIn(b"PNG", response.body)


if __name__ == "__main__":
    serve_run.run_tests(sys.modules[__name__])
