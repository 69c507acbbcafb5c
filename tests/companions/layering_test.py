#!/usr/bin/env python3
"""layering_test.py SOURCE_DIR

Holds the companions to their rooms: each file includes only headers of its
own room or of a room below it, no surface reaches into another surface, and
no two library targets link each other, directly or around a circle.
"""
import pathlib
import re
import sys

# Each room and the rooms it may lean on. A surface (commands/..., tray) is
# never in another's list.
ROOMS = {
    "text": set(),
    "handles": set(),
    "console": {"handles"},
    "extras": {"handles", "console"},
    "reading": {"handles", "extras"},
    "sending": {"text", "handles"},
    "tracklist": {"text", "handles", "reading", "console"},
    "bridge": {"text", "handles", "sending", "extras"},
    "discord": {"text", "handles", "console", "reading"},
    "server": {"text", "handles", "reading", "console", "tracklist", "extras"},
    "commands/send": {"text", "handles", "sending", "console", "bridge"},
    "commands/status": {"text", "handles", "reading", "console", "server", "tracklist", "discord"},
    "tray": {"text", "handles", "reading", "console", "sending", "bridge", "server", "tracklist", "discord"},
}
# Below every room: TrackBeacon's own contract (its window class, tag, key
# and values, and how a running copy is found), its parser and its shell.
BELOW = ("src/contract", "src/intake", "src/shell")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
LINK = re.compile(r"target_link_libraries\(\s*(\S+)\s+(?:PUBLIC|PRIVATE|INTERFACE)?([^)]*)\)", re.DOTALL)
LIBRARY = re.compile(r"add_library\(\s*(\S+)")


def room_of(path, companions):
    relative = path.relative_to(companions).as_posix()
    for room in sorted(ROOMS, key=len, reverse=True):
        if relative == room or relative.startswith(room + "/"):
            return room
    return None


def main():
    source = pathlib.Path(sys.argv[1]).resolve()
    companions = source / "companions"
    failures = []

    headers = {}
    for path in list(companions.rglob("*.h")) + [p for below in BELOW for p in (source / below).rglob("*.h")]:
        headers.setdefault(path.name, []).append(path)

    for path in sorted(companions.rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        room = room_of(path, companions)
        if room is None:
            failures.append(f"{path.relative_to(source)}: in no known room (add it to ROOMS)")
            continue
        for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            found = [p for p in headers.get(pathlib.Path(name).name, [])]
            if not found:
                continue  # a generated header of the build tree
            allowed = {room} | ROOMS[room]
            if any(p.is_relative_to(source / below) for p in found for below in BELOW):
                continue
            rooms = {room_of(p, companions) for p in found}
            if not rooms & allowed:
                failures.append(f"{path.relative_to(source)} includes {name} of {', '.join(sorted(rooms))}, "
                                f"which {room} may not lean on")

    libraries, links = set(), {}
    for cmake in companions.rglob("CMakeLists.txt"):
        text = cmake.read_text(encoding="utf-8")
        libraries.update(LIBRARY.findall(text))
        for target, linked in LINK.findall(text):
            links.setdefault(target, set()).update(linked.split())
    graph = {t: {l for l in linked if l in libraries} for t, linked in links.items() if t in libraries}

    def circle_from(start):
        stack = [(start, [start])]
        while stack:
            node, trail = stack.pop()
            for nxt in graph.get(node, ()):
                if nxt == start:
                    return trail + [start]
                if nxt not in trail:
                    stack.append((nxt, trail + [nxt]))
        return None

    for library in sorted(graph):
        circle = circle_from(library)
        if circle:
            failures.append("libraries link in a circle: " + " -> ".join(circle))
            break

    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print(f"{len(libraries)} libraries, rooms kept apart")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
