#!/usr/bin/env python3
"""pages_test.py SOURCE_DIR

Holds the pages to the tree they describe, where a change to the tree is
easily made without one to the pages:

- the layout on the builders' page names every room of the companions (the
  layering test's table), every folder of tests/ and every benchmark that
  bench/CMakeLists.txt builds;
- the README's section on the tray program names every item of the tray's
  menu (res/tray.rc), in its text or in its picture's description;
- the README stays a front page: at most FRONT_PAGE_LINES lines, with the
  start in three steps on its first screen.
"""
import pathlib
import re
import runpy
import sys

from command_tables_test import section

FRONT_PAGE = "README.md"
BUILDING_PAGE = "docs/building.md"
LAYOUT_HEADING = "Layout"
TRAY_HEADING = "The tray program"
START_HEADING = "## Start in three steps"
FRONT_PAGE_LINES = 250
FIRST_SCREEN_LINES = 30

MENU_ITEM = re.compile(r'^\s*MENUITEM\s+"([^"]+)"', re.MULTILINE)
EXECUTABLE = re.compile(r"add_executable\(\s*([A-Za-z_][A-Za-z0-9_]*)\s")


def rooms(source):
    layering = runpy.run_path(str(source / "tests" / "companions" / "layering_test.py"))
    return [f"`companions/{room}/`" for room in layering["ROOMS"]]


def test_folders(source):
    # Python's caches and hidden folders are no part of the tree.
    return [f"`tests/{path.name}/`" for path in sorted((source / "tests").iterdir())
            if path.is_dir() and not path.name.startswith(("_", "."))]


def benchmarks(source):
    text = (source / "bench" / "CMakeLists.txt").read_text(encoding="utf-8")
    return [f"`{name}`" for name in EXECUTABLE.findall(text)]


def menu_items(source):
    text = (source / "res" / "tray.rc").read_text(encoding="utf-8")
    return [item.replace("&", "") for item in MENU_ITEM.findall(text)]


def prose(text):
    """The text as read: emphasis gone, each run of white space one space,
    so that a name may wrap or be set in italics."""
    return re.sub(r"\s+", " ", text.replace("*", ""))


# Each case: its name, the page and heading it reads, and the names the
# tree gives, each as the page must spell it.
CASES = [
    ("every room of the companions", BUILDING_PAGE, LAYOUT_HEADING, rooms),
    ("every folder of tests/", BUILDING_PAGE, LAYOUT_HEADING, test_folders),
    ("every benchmark", BUILDING_PAGE, LAYOUT_HEADING, benchmarks),
    ("every item of the tray's menu", FRONT_PAGE, TRAY_HEADING, menu_items),
]


def main():
    source = pathlib.Path(sys.argv[1])
    failures = []

    def fail(message):
        failures.append(message)
        print("FAIL:", message, flush=True)

    for name, page, heading, names_of in CASES:
        names = names_of(source)
        if not names:
            fail(f"{name}: the tree gives none, so the check would hold nothing")
            continue
        text = section((source / page).read_text(encoding="utf-8"), heading)
        if text is None:
            fail(f"{name}: {page} has no section '{heading}'")
            continue
        for missing in [wanted for wanted in names if prose(wanted) not in prose(text)]:
            fail(f"{name}: {page}, '{heading}' does not name {missing}")

    lines = (source / FRONT_PAGE).read_text(encoding="utf-8").splitlines()
    if len(lines) > FRONT_PAGE_LINES:
        fail(f"the front page: {FRONT_PAGE} has {len(lines)} lines, more than {FRONT_PAGE_LINES}")
    start = next((number for number, line in enumerate(lines, 1) if line == START_HEADING), None)
    if start is None or start > FIRST_SCREEN_LINES:
        fail(f"the first screen: '{START_HEADING}' of {FRONT_PAGE} is not within its first "
             f"{FIRST_SCREEN_LINES} lines (line {start})")

    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print(f"the pages name {len(CASES)} kinds of the tree's parts, and the front page fits")
    return 0


if __name__ == "__main__":
    sys.exit(main())
