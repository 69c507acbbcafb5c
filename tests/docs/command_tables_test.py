#!/usr/bin/env python3
"""command_tables_test.py BIN_DIR SOURCE_DIR

Holds the pages (README.md and docs/) to the tools' own tables. Each tool's
usage is written from its table of words and its table of exit codes, so
this test reads the tables from `TOOL --help`, run under Wine, and checks:

- the usage names no option that is not a word of its table;
- the exit-code table of docs/scripting.md has exactly the tool's codes,
  and each row names every time span ("10 s") that the usage names for its
  code;
- the tool's section of the pages names every word of its table, and no
  option of no tool;
- an exit code the section names ("exit code 4") is one of the tool's;
- a line of any page that names a tool names only options of the tools on
  it (--help is every tool's).
"""
import pathlib
import re
import subprocess
import sys

# Each tool, and the page and heading of the section that documents it.
TOOLS = {
    "trackbeacon-send": ("docs/scripting.md", "`trackbeacon-send`"),
    "trackbeacon-status": ("docs/scripting.md", "`trackbeacon-status`"),
    "trackbeacon-tray": ("README.md", "The tray program"),
}
EXIT_CODES_PAGE = "docs/scripting.md"
EXIT_CODES_HEADING = "Exit codes"
HELP = "--help"
HELP_TIMEOUT_S = 60

OPTION = re.compile(r"(?<![\w-])--[a-z0-9][a-z0-9-]*")
TOOL_NAME = re.compile(r"(?<![\w-])trackbeacon-(?:send|status|tray)\b")
SPAN = re.compile(r"\b\d+(?:\.\d+)? s\b")
NAMED_CODE = re.compile(r"\b(?:exit code|exits with) (-?\d+)")
HEADING = re.compile(r"^(#+)\s+(.*?)\s*$")


class Usage:
    """What one tool's usage says: its words (options and commands) and its
    exit codes with their meanings."""

    def __init__(self, text):
        self.text = text
        self.words = []
        self.codes = {}
        part = "head"
        code = None
        for line in text.splitlines():
            if line == "Exit codes:":
                part = "codes"
                continue
            if part == "head" and re.match(r"^  \S", line):
                part = "words"
            if part == "words" and re.match(r"^  \S", line):
                self.words.append(line.split()[0])
            elif part == "codes":
                start = re.match(r"^  (-?\d+)  (.*)$", line)
                if start:
                    code = int(start.group(1))
                    self.codes[code] = start.group(2)
                elif code is not None:
                    self.codes[code] += " " + line.strip()

    def options(self):
        return {word for word in self.words if word.startswith("--")}


def run_help(bin_dir, tool):
    result = subprocess.run(["wine", str(bin_dir / f"{tool}.exe"), HELP], capture_output=True,
                            timeout=HELP_TIMEOUT_S, stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n")


def section(text, heading):
    """The lines under the heading, up to the next heading of its level or
    above; None when there is no such heading."""
    lines = None
    level = 0
    for line in text.splitlines():
        found = HEADING.match(line)
        if found and lines is not None and len(found.group(1)) <= level:
            break
        if found and lines is None and found.group(2) == heading:
            lines, level = [], len(found.group(1))
            continue
        if lines is not None:
            lines.append(line)
    return None if lines is None else "\n".join(lines)


def exit_code_rows(text):
    """{tool: {code: the row's text}} of the exit-code table."""
    rows = {}
    for line in (section(text, EXIT_CODES_HEADING) or "").splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) < 3 or not cells[0].startswith("`"):
            continue
        code = re.match(r"^-?\d+", cells[1])
        if code:
            rows.setdefault(cells[0].strip("`"), {})[int(code.group(0))] = " | ".join(cells[2:])
    return rows


def main():
    bin_dir, source = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    failures = []

    def fail(message):
        failures.append(message)
        print("FAIL:", message, flush=True)

    usages = {}
    for tool in TOOLS:
        code, text = run_help(bin_dir, tool)
        usage = Usage(text)
        if code != 0 or not usage.words or not usage.codes:
            fail(f"{tool} {HELP}: exit code {code}, {len(usage.words)} words, {len(usage.codes)} exit codes")
        for option in sorted(set(OPTION.findall(text)) - usage.options() - {HELP}):
            fail(f"{tool}'s usage names {option}, which is not a word of its table")
        usages[tool] = usage

    pages = {path.relative_to(source).as_posix(): path.read_text(encoding="utf-8")
             for path in [source / "README.md", *sorted((source / "docs").glob("*.md"))]}
    every_option = set().union(*(usage.options() for usage in usages.values())) | {HELP}

    rows = exit_code_rows(pages[EXIT_CODES_PAGE])
    for tool, usage in usages.items():
        documented = rows.get(tool, {})
        for code in sorted(set(usage.codes) - set(documented)):
            fail(f"{EXIT_CODES_PAGE}: no row for {tool}'s exit code {code} ({usage.codes[code]})")
        for code in sorted(set(documented) - set(usage.codes)):
            fail(f"{EXIT_CODES_PAGE}: a row for {tool}'s exit code {code}, which {tool} does not have")
        for code in sorted(set(documented) & set(usage.codes)):
            for span in SPAN.findall(usage.codes[code]):
                if span not in documented[code]:
                    fail(f"{EXIT_CODES_PAGE}: the row for {tool}'s exit code {code} does not say {span}, "
                         f"as its usage does")

    for tool, (page, heading) in TOOLS.items():
        text = section(pages[page], heading)
        if text is None:
            fail(f"{page}: no section '{heading}' for {tool}")
            continue
        for word in usages[tool].words:
            if f"`{word}" not in text:
                fail(f"{page}, '{heading}': {tool}'s {word} is not named")
        for option in sorted(set(OPTION.findall(text)) - every_option):
            fail(f"{page}, '{heading}': {option} is no tool's option")
        for code in NAMED_CODE.findall(text):
            if int(code) not in usages[tool].codes:
                fail(f"{page}, '{heading}': exit code {code} is not one of {tool}'s")

    for page, text in pages.items():
        for number, line in enumerate(text.splitlines(), 1):
            tools = set(TOOL_NAME.findall(line))
            allowed = set().union(*(usages[tool].options() for tool in tools)) | {HELP}
            for option in OPTION.findall(line) if tools else []:
                if option not in allowed:
                    fail(f"{page}:{number}: {option} is not an option of {', '.join(sorted(tools))}")

    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print(f"the pages name every word and exit code of {len(usages)} tools, and no other")
    return 0


if __name__ == "__main__":
    sys.exit(main())
