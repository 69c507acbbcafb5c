#!/usr/bin/python3
"""links_test.py ROOT | links_test.py --self-test

Every relative link and image on the pages under ROOT (README.md and
docs/*.md, a source tree or an unpacked release) resolves: the file exists
inside ROOT, and an #anchor names a heading of the page it points to, as
GitHub makes anchors of headings. Every page of docs/ is linked from the
README, so none is left where nobody finds it. Text in code spans and fenced
blocks is not a link. --self-test holds the checker itself to a table of
headings and a small tree of pages with known faults."""
import os
import re
import sys
import tempfile

FRONT_PAGE = "README.md"
DOCS_FOLDER = "docs"
FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# [text](target) and ![alt](target), with an optional "title".
LINK = re.compile(r"!?\[((?:[^\]\\]|\\.)*)\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")


def pages_under(root):
    pages = [FRONT_PAGE] if os.path.isfile(os.path.join(root, FRONT_PAGE)) else []
    docs = os.path.join(root, DOCS_FOLDER)
    if os.path.isdir(docs):
        pages += sorted(f"{DOCS_FOLDER}/{name}" for name in os.listdir(docs) if name.endswith(".md"))
    return pages


def prose_lines(text):
    """(line number, line) outside fenced blocks."""
    inside = None
    for number, line in enumerate(text.split("\n"), 1):
        fence = FENCE.match(line)
        if fence:
            if inside is None:
                inside = fence.group(1)
            elif fence.group(1) == inside:
                inside = None
            continue
        if inside is None:
            yield number, line


def heading_text(markdown):
    """A heading as GitHub renders it to text: code spans keep their text,
    links their text, emphasis and HTML tags go."""
    text = CODE_SPAN.sub(lambda span: span.group(2).strip(), markdown)
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"<[^>]+>", "", text)
    return re.sub(r"(\*+|(?<!\w)_+|_+(?!\w))", "", text)


def slug(markdown):
    """GitHub's anchor of a heading: lower case, punctuation dropped (letters,
    digits, '_' and '-' stay), each space a '-'."""
    text = heading_text(markdown).strip().lower()
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


def anchors_of(text):
    anchors, seen = set(), {}
    for _, line in prose_lines(text):
        heading = HEADING.match(line)
        if not heading:
            continue
        base = slug(heading.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        anchors.add(base if count == 0 else f"{base}-{count}")
    return anchors


def links_of(text):
    """(line number, target) of every link and image outside code."""
    for number, line in prose_lines(text):
        for link in LINK.finditer(CODE_SPAN.sub("", line)):
            yield number, link.group(2)


def problems(root):
    root = os.path.realpath(root)
    pages = pages_under(root)
    if FRONT_PAGE not in pages:
        return [f"no {FRONT_PAGE} in {root}"]
    texts = {page: open(os.path.join(root, page), encoding="utf-8").read() for page in pages}
    anchors = {}
    found = []
    linked_from_front = set()
    for page in pages:
        for number, target in links_of(texts[page]):
            where = f"{page}:{number}: {target}"
            if not target or SCHEME.match(target):
                continue
            path, _, anchor = target.partition("#")
            path = path.split("?", 1)[0]
            resolved = os.path.realpath(os.path.join(root, os.path.dirname(page), path)) if path \
                else os.path.join(root, page)
            if os.path.commonpath([root, resolved]) != root:
                found.append(f"{where}: points outside {root}")
                continue
            if not os.path.exists(resolved):
                found.append(f"{where}: no such file")
                continue
            relative = os.path.relpath(resolved, root).replace(os.sep, "/")
            if page == FRONT_PAGE:
                linked_from_front.add(relative)
            if not anchor:
                continue
            if not relative.endswith(".md"):
                found.append(f"{where}: an anchor into a file that is no page")
                continue
            if relative not in anchors:
                text = texts.get(relative) or open(resolved, encoding="utf-8").read()
                anchors[relative] = anchors_of(text)
            if anchor not in anchors[relative]:
                found.append(f"{where}: {relative} has no heading #{anchor}")
    for page in pages:
        if page != FRONT_PAGE and page not in linked_from_front:
            found.append(f"{page}: no link to it from {FRONT_PAGE}")
    return found


SLUG_CASES = [
    ("What TrackBeacon stores (the data contract)", "what-trackbeacon-stores-the-data-contract"),
    ("A `!song` command", "a-song-command"),
    ("`trackbeacon-status`", "trackbeacon-status"),
    ("Start the server with Windows, minimised", "start-the-server-with-windows-minimised"),
    ("See it work on Linux, from one command", "see-it-work-on-linux-from-one-command"),
    ("Without the server: a text file", "without-the-server-a-text-file"),
    ("The *tracklist* and [its file](x.md)", "the-tracklist-and-its-file"),
    ("snake_case names", "snake_case-names"),
    ("Wine 8 — facts", "wine-8--facts"),
]

# A tree with one fault of each kind; the lines the checker must name.
FIXTURE = {
    "README.md": "\n".join([
        "# Front",
        "## Twice",
        "## Twice",
        "[ok](docs/a.md#the-page) [ok](#twice-1) [ok](docs/a.md) ![ok](docs/pic.png)",
        "[missing file](docs/none.md)",
        "[missing anchor](docs/a.md#nowhere)",
        "[outside](../secret.md)",
        "[web](https://example.org/x#y) `[code](docs/none.md)`",
        "```",
        "[fenced](docs/none.md)",
        "# not a heading",
        "```",
        "[fenced heading](#not-a-heading)",
    ]),
    "docs/a.md": "# The page\n[back](../README.md#front) [own](#the-page) [anchor into a picture](pic.png#x)\n",
    "docs/orphan.md": "# Nobody links here\n",
    "docs/pic.png": "",
}
FIXTURE_PROBLEMS = [
    "README.md:5: docs/none.md: no such file",
    "README.md:6: docs/a.md#nowhere: docs/a.md has no heading #nowhere",
    "README.md:7: ../secret.md: points outside",
    "README.md:13: #not-a-heading: README.md has no heading #not-a-heading",
    "docs/a.md:2: pic.png#x: an anchor into a file that is no page",
    "docs/orphan.md: no link to it from README.md",
]


def self_test():
    failures = []
    for heading, expected in SLUG_CASES:
        if slug(heading) != expected:
            failures.append(f"slug of {heading!r}: {slug(heading)!r}, expected {expected!r}")
    with tempfile.TemporaryDirectory() as root:
        for name, text in FIXTURE.items():
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as file:
                file.write(text)
        found = problems(root)
        for expected in FIXTURE_PROBLEMS:
            if not any(problem.startswith(expected) for problem in found):
                failures.append(f"fixture: not reported: {expected}")
        for problem in found:
            if not any(problem.startswith(expected) for expected in FIXTURE_PROBLEMS):
                failures.append(f"fixture: reported wrongly: {problem}")
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print(f"link checker: {len(SLUG_CASES)} headings, {len(FIXTURE_PROBLEMS)} faults of the fixture found")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__.split("\n\n")[0], file=sys.stderr)
        return 2
    found = problems(sys.argv[1])
    for problem in found:
        print(f"FAIL: {problem}")
    if found:
        return 1
    pages = pages_under(sys.argv[1])
    print(f"links resolve on {len(pages)} pages: {', '.join(pages)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
