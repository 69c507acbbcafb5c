#!/usr/bin/env python3
"""csv_read_test.py CHILD_EXE

The tracklist as other programs read it: the child keeps a file through
titles, artists and albums with commas, quotes, line breaks, a leading =
and text outside ASCII; Python's csv module reads every field back exactly
as the child says it kept it, with the header and the byte-order mark that
spreadsheets look for.
"""
import csv
import json
import os
import subprocess
import sys
import tempfile
import unittest

CHILD = None
TIMEOUT_S = 60
HEADER = ["started", "artist", "title", "album"]
BYTE_ORDER_MARK = b"\xef\xbb\xbf"


def windows_path(path):
    """The Linux path as Wine's drive Z: has it."""
    return "Z:" + path.replace("/", "\\")


class CsvReadBackTest(unittest.TestCase):
    def test_every_field_reads_back_exactly(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "tracklist.csv")
            done = subprocess.run(["wine", CHILD, "csv", windows_path(path)], capture_output=True,
                                  timeout=TIMEOUT_S)
            self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
            kept = json.loads(done.stdout.decode("utf-8"))
            with open(path, "rb") as raw:
                self.assertTrue(raw.read().startswith(BYTE_ORDER_MARK))
            with open(path, newline="", encoding="utf-8-sig") as text:
                rows = list(csv.reader(text))
        self.assertEqual(rows[0], HEADER)
        self.assertEqual(len(rows) - 1, len(kept))
        for row, expected in zip(rows[1:], kept):
            self.assertEqual(row, expected)


if __name__ == "__main__":
    CHILD = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
