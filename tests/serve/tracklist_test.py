"""The tracklist, served and printed: /history.json, /tracklist.txt and the
history event of trackbeacon-status --serve --history FILE; the overlay
page's views; trackbeacon-status --tracklist and --watch --history. Each
case writes its own tracklist file, or the status key, itself.

usage: tracklist_test.py BIN_DIR [unittest arguments]"""

import datetime
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_run  # noqa: E402
import status_tools  # noqa: E402
from serve_run import EventReader, Server, request  # noqa: E402

BIN_DIR = None
EVENT_TIMEOUT_S = 10.0
POLL_S = 0.05
STOP_TIMEOUT_S = 10.0
BYTE_ORDER_MARK = b"\xef\xbb\xbf"
HEADER = b"started,artist,title,album\r\n"
FIRST_START = datetime.datetime(2026, 12, 18, 20, 0, 0, tzinfo=datetime.timezone.utc)
LINE_GAP_S = 200
LINE_COUNT = 25
# The server's bounds, as it documents them.
DEFAULT_LIMIT = 10
MAX_LIMIT = 1000
MAX_CHAPTERS = 1000
MAX_RECENT = 20
EXIT_DONE = 0
EXIT_USAGE = 2
EXIT_NO_TRACKLIST = 3


def stamp(moment):
    return moment.strftime("%Y-%m-%dT%H:%M:%SZ")


def line(index):
    """Line index of the test's tracklists: LINE_GAP_S after the one before."""
    title = f"Title {index}"
    if index == 7:
        title = '<b>Bold</b> & "Ünïcode", too'
    return (stamp(FIRST_START + datetime.timedelta(seconds=index * LINE_GAP_S)), f"Artist {index}", title, "Album")


def record(started, artist, title, album):
    quoted = ['"' + text.replace('"', '""') + '"' for text in (artist, title, album)]
    return (",".join([started] + quoted) + "\r\n").encode("utf-8")


def write_tracklist(path, count):
    with open(path, "wb") as file:
        file.write(BYTE_ORDER_MARK + HEADER + b"".join(record(*line(i)) for i in range(count)))


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def entry(index, line_text=None):
    started, artist, title, album = line(index)
    return {"started": started, "artist": artist, "title": title, "album": album,
            "line": line_text if line_text is not None else f"{artist} - {title}"}


class TracklistFileCase(unittest.TestCase):
    """A folder of the case's own for its tracklist."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.path = os.path.join(folder.name, "tracklist.csv")

    def serve(self, *args):
        server = Server(BIN_DIR, "--history", windows_path(self.path), *args).start()
        self.addCleanup(server.stop)
        return server


class HistoryTest(TracklistFileCase):
    def setUp(self):
        super().setUp()
        write_tracklist(self.path, LINE_COUNT)
        status_tools.write_key(BIN_DIR, False, "", "", "")
        self.server = self.serve()

    def get(self, path):
        return request(self.server, "GET", path)

    def test_newest_first_ten_by_default(self):
        answer = self.get("/history.json")
        self.assertEqual(answer.status, 200)
        self.assertEqual(answer.headers["content-type"], "application/json; charset=utf-8")
        self.assertEqual(answer.json(), [entry(i) for i in reversed(range(LINE_COUNT - DEFAULT_LIMIT, LINE_COUNT))])

    def test_limit_at_and_past_its_bounds(self):
        self.assertEqual(self.get("/history.json?limit=1").json(), [entry(LINE_COUNT - 1)])
        self.assertEqual(self.get(f"/history.json?limit={MAX_LIMIT}").json(),
                         [entry(i) for i in reversed(range(LINE_COUNT))])
        for query in ("limit=0", f"limit={MAX_LIMIT + 1}", "limit=-1", "limit=ten", "limit=", "limit=1&limit=2",
                      "limit=99999999999999999999"):
            with self.subTest(query):
                answer = self.get("/history.json?" + query)
                self.assertEqual(answer.status, 400)
                self.assertIn("limit", answer.text())

    def test_template_gives_each_entry_its_line(self):
        answer = self.get("/history.json?limit=1&template=%7Btitle%7D%20%28%7Bupdated%7D%29")
        self.assertEqual(answer.json(), [entry(LINE_COUNT - 1, f"{line(LINE_COUNT - 1)[2]} ({line(LINE_COUNT - 1)[0]})")])
        self.assertEqual(self.get("/history.json?template=%7Bnope%7D").status, 400)

    def test_chapters_since_a_time_inside_a_track(self):
        # 20:05 falls inside line 1 (20:03:20 to 20:06:40): it is the 0:00:00
        # line; line 20 comes 3700 s later, past the hour.
        answer = self.get("/tracklist.txt?since=2026-12-18T20:05:00Z")
        self.assertEqual(answer.status, 200)
        self.assertEqual(answer.headers["content-type"], "text/plain; charset=utf-8")
        lines = answer.text().split("\n")
        self.assertEqual(lines[0], "0:00:00 Artist 1 - Title 1")
        self.assertEqual(lines[1], "0:01:40 Artist 2 - Title 2")
        self.assertEqual(lines[19], "1:01:40 Artist 20 - Title 20")
        self.assertEqual(lines[-1], "", "every line ends with a newline")
        self.assertEqual(len(lines) - 1, LINE_COUNT - 1)

    def test_chapters_with_an_offset_and_a_template(self):
        answer = self.get("/tracklist.txt?since=2026-12-18T21:05:00%2B01:00&template=%7Btitle%7D")
        self.assertEqual(answer.text().split("\n")[:2], ["0:00:00 Title 1", "0:01:40 Title 2"])

    def test_chapters_since_the_start_of_a_server_that_found_nothing_playing(self):
        for query in ("", "?since=start"):
            with self.subTest(query or "default"):
                self.assertEqual(self.get("/tracklist.txt" + query).text(), "")

    def test_broken_times_are_refused(self):
        for since in ("yesterday", "2026-12-18T20:05:00", "2026-02-30T00:00:00Z", "2026-12-18T20:05:00Z%2B"):
            with self.subTest(since):
                answer = self.get("/tracklist.txt?since=" + since)
                self.assertEqual(answer.status, 400)
                self.assertIn("since", answer.text())

    def test_page_views(self):
        for query in ("", "?view=line", "?view=recent", f"?view=recent&count={MAX_RECENT}", "?view=recent&count=1",
                      "?view=card", "?view=card&cover=0&progress=0&marquee=1", "?cover=1&marquee=0"):
            with self.subTest(query or "default"):
                self.assertEqual(self.get("/" + query).status, 200)
        for query in ("?view=grid", f"?view=recent&count={MAX_RECENT + 1}", "?view=recent&count=0", "?count=3",
                      "?view=recent&view=line", "?view=Card", "?view=card&count=3", "?cover=no", "?progress=",
                      "?marquee=0&marquee=1", "?view=recent&cover=0"):
            with self.subTest(query):
                answer = self.get("/" + query)
                self.assertEqual(answer.status, 400)
                self.assertTrue(answer.text().startswith("the parameter"), answer.text())


class BoundsTest(TracklistFileCase):
    def test_more_chapters_than_the_bound_are_refused(self):
        write_tracklist(self.path, MAX_CHAPTERS + 1)
        server = self.serve()
        self.assertEqual(request(server, "GET", f"/tracklist.txt?since={line(1)[0]}").status, 200)
        answer = request(server, "GET", f"/tracklist.txt?since={line(0)[0]}")
        self.assertEqual(answer.status, 400)
        self.assertIn(str(MAX_CHAPTERS), answer.text())

    def test_a_server_without_a_tracklist_says_how_to_get_one(self):
        server = Server(BIN_DIR).start()
        self.addCleanup(server.stop)
        for path in ("/history.json", "/tracklist.txt"):
            with self.subTest(path):
                answer = request(server, "GET", path)
                self.assertEqual(answer.status, 404)
                self.assertIn("--history", answer.text())


class LiveHistoryTest(TracklistFileCase):
    """The status key as TrackBeacon leaves it, through the feed and the
    keeper to the file, the history event and /history.json."""

    def test_each_new_track_is_a_line_and_an_event(self):
        # TrackBeacon runs: only then does a track count as playing at the
        # server's start (a key it left behind when it ended shows none).
        program = status_tools.Program(BIN_DIR).start()
        self.addCleanup(program.stop)
        status_tools.write_key(BIN_DIR, True, "Playing At Start", "Live", "")
        server = self.serve()
        # Taken before the server began to serve, so before any stream.
        first = request(server, "GET", "/history.json?template=%7Btitle%7D").json()[0]
        self.assertEqual((first["title"], first["line"]), ("Playing At Start", "Playing At Start"))
        events = EventReader(server, "/events?template=%7Btitle%7D")
        self.addCleanup(events.close)
        # The track that played at the server's start is the 0:00:00 line.
        self.assertEqual(request(server, "GET", "/tracklist.txt").text(), "0:00:00 Live - Playing At Start\n")

        # Only the title changes: reg.exe writes one value per process, slower
        # than the settled read's quiet time, where TrackBeacon writes all four
        # at once.
        status_tools.write_key(BIN_DIR, True, "<i>Nëxt</i> & more", "Live", "")
        second = self.next_history(events)
        self.assertEqual((second["title"], second["line"]), ("<i>Nëxt</i> & more", "<i>Nëxt</i> & more"))
        history = request(server, "GET", "/history.json").json()
        self.assertEqual([item["title"] for item in history], ["<i>Nëxt</i> & more", "Playing At Start"])
        self.assertEqual(history[0]["started"], second["started"])
        with open(self.path, "rb") as file:
            kept = file.read()
        self.assertEqual(kept, BYTE_ORDER_MARK + HEADER + record(first["started"], "Live", "Playing At Start", "") +
                         record(second["started"], "Live", "<i>Nëxt</i> & more", ""))
        status_tools.write_key(BIN_DIR, False, "", "", "")

    def next_history(self, events):
        deadline = time.monotonic() + EVENT_TIMEOUT_S
        while True:
            name, data = events.next_event(max(0.0, deadline - time.monotonic()))
            if name == "history":
                return serve_run.json.loads(data)


class ConsoleTest(TracklistFileCase):
    def kept(self):
        with open(self.path, "rb") as file:
            return file.read()

    def tracklist(self, *args):
        return status_tools.run_tool(BIN_DIR, status_tools.STATUS_EXE, "--tracklist", "--history",
                                     windows_path(self.path), *args)

    def test_prints_the_chapters(self):
        write_tracklist(self.path, 3)
        done = self.tracklist("--since", "2026-12-18T20:05:00Z")
        self.assertEqual(done.returncode, EXIT_DONE, done.stderr)
        self.assertEqual(done.stdout.decode("utf-8"), "0:00:00 Artist 1 - Title 1\n0:01:40 Artist 2 - Title 2\n")
        whole = self.tracklist("--format", "{title}")
        self.assertEqual(whole.stdout.decode("utf-8"), "0:00:00 Title 0\n0:03:20 Title 1\n0:06:40 Title 2\n")

    def test_unreadable_lines_are_skipped_and_counted(self):
        write_tracklist(self.path, 2)
        with open(self.path, "ab") as file:
            file.write(b"not a line\r\n" + record(*line(2)) + b"2026-12-18T20:20:00Z,\"three\",\"fields\"\r\n")
        done = self.tracklist()
        self.assertEqual(done.returncode, EXIT_DONE)
        self.assertEqual(done.stdout.decode("utf-8").count("\n"), 3)
        self.assertIn(b"2 lines", done.stderr)

    def test_no_file_and_a_broken_time(self):
        missing = self.tracklist()
        self.assertEqual(missing.returncode, EXIT_NO_TRACKLIST)
        self.assertIn(b"no tracklist", missing.stderr)
        broken = self.tracklist("--since", "2026-12-18")
        self.assertEqual(broken.returncode, EXIT_USAGE)
        self.assertIn(b"--since", broken.stderr)

    def test_watch_keeps_the_tracklist(self):
        status_tools.write_key(BIN_DIR, False, "", "", "")
        watcher = subprocess.Popen(
            ["wine", os.path.join(BIN_DIR, status_tools.STATUS_EXE), "--watch", "--history", windows_path(self.path)],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + EVENT_TIMEOUT_S
            while not os.path.exists(self.path):
                self.assertLess(time.monotonic(), deadline, "the watcher made no tracklist")
                time.sleep(POLL_S)
            status_tools.write_key(BIN_DIR, True, "Watched", "Someone", "")
            while b"Watched" not in self.kept():
                self.assertLess(time.monotonic(), deadline, "the watcher kept no line")
                time.sleep(POLL_S)
        finally:
            os.kill(watcher.pid, signal.SIGINT)
            try:
                watcher.wait(timeout=STOP_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                watcher.kill()
                watcher.wait(timeout=STOP_TIMEOUT_S)
            watcher.stderr.close()
            status_tools.write_key(BIN_DIR, False, "", "", "")


if __name__ == "__main__":
    serve_run.run_tests(sys.modules[__name__])
