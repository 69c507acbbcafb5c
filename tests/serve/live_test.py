"""The live path: an announcement to TrackBeacon.exe reaches an open /events
stream with exactly the stored values; a stop, TrackBeacon's end and its
start again each give an event of their own.

usage: live_test.py BIN_DIR [unittest arguments]"""

import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_run  # noqa: E402
import status_tools  # noqa: E402
from serve_run import EventReader, Server, request  # noqa: E402

BIN_DIR = None
# An announcement waits for a quiet key (100 ms) before it is read; the bound
# leaves room for a loaded machine.
EVENT_TIMEOUT_S = 10.0
# TrackBeacon's end is noticed on its process handle, at once.
END_NOTICED_S = 1.0
# Its start again is looked for while it is not running, every so often.
START_NOTICED_S = 10.0

TRACKS = [
    ("first", ("Harbour Lights", "The Lamplighters", "Signals at Night")),
    ("non-ASCII", ("Café Über", "Mötley Ñ", "Ça va")),
    ("quotes and backslash", ('Say "hi"', "back\\slash", "tab\there")),
]


def values(status):
    return (status["playing"], status["title"], status["artist"], status["album"], status["running"])


class LivePathTest(unittest.TestCase):
    def setUp(self):
        self.program = status_tools.Program(BIN_DIR).start()
        self.addCleanup(self.program.stop)
        # Every case starts from a stop, whatever an earlier test left in the
        # key: an announcement of the track already stored changes nothing,
        # and so would give no event.
        status_tools.send(BIN_DIR, "stop")
        self.server = Server(BIN_DIR).start()
        self.addCleanup(self.server.stop)
        self.events = EventReader(self.server)
        self.addCleanup(self.events.close)
        first = self.events.next_status(EVENT_TIMEOUT_S)
        self.assertTrue(first["running"], f"TrackBeacon runs at the start: {first}")

    def stored(self):
        return json.loads(status_tools.stored_json(BIN_DIR))

    def test_announcements_and_stop(self):
        for name, track in TRACKS:
            with self.subTest(name):
                status_tools.send(BIN_DIR, "play", *track)
                status = self.events.wait_status(lambda s: s["title"] == track[0], EVENT_TIMEOUT_S, f"{name}'s title")
                stored = self.stored()
                self.assertEqual(values(status), (True, *track, True), name)
                self.assertEqual(status, dict(stored, line=f"{track[1]} - {track[0]}"), name)
                self.assertEqual(request(self.server, "GET", "/status.json").json(), stored, name)
        status_tools.send(BIN_DIR, "stop")
        status = self.events.wait_status(lambda s: not s["playing"], EVENT_TIMEOUT_S, "playing false")
        self.assertEqual(values(status), (False, "", "", "", True))
        self.assertEqual(status["line"], "")

    def test_end_and_start_of_trackbeacon(self):
        status_tools.send(BIN_DIR, "play", *TRACKS[0][1])
        self.events.wait_status(lambda s: s["playing"], EVENT_TIMEOUT_S, "the track")

        ended = time.monotonic()
        self.program.end()
        status = self.events.wait_status(lambda s: not s["running"], EVENT_TIMEOUT_S, "running false")
        took = time.monotonic() - ended
        self.assertLess(took, END_NOTICED_S, f"running false {took:.3f} s after TrackBeacon ended")
        # The stored values stay, and say so; the line is gone.
        self.assertEqual(values(status), (True, *TRACKS[0][1], False))
        self.assertEqual(status["line"], "")
        self.assertEqual(request(self.server, "GET", "/status.txt").text(), "")

        self.program.start()
        track = TRACKS[1][1]
        status_tools.send(BIN_DIR, "play", *track)
        status = self.events.wait_status(lambda s: s["running"] and s["title"] == track[0],
                                         START_NOTICED_S, "running again with the new track")
        self.assertEqual(values(status), (True, *track, True))
        self.assertEqual(status["line"], f"{track[1]} - {track[0]}")

    def test_every_stream_gets_each_change(self):
        others = [EventReader(self.server, f"/events?template=%7Btitle%7D+{index}") for index in range(3)]
        for other in others:
            self.addCleanup(other.close)
            other.next_status(EVENT_TIMEOUT_S)
        track = TRACKS[2][1]
        status_tools.send(BIN_DIR, "play", *track)
        for index, other in enumerate(others):
            status = other.wait_status(lambda s: s["title"] == track[0], EVENT_TIMEOUT_S, f"stream {index}")
            self.assertEqual(status["line"], f"{track[0]} {index}", f"stream {index}")


if __name__ == "__main__":
    serve_run.run_tests(sys.modules[__name__])
