// The bridge's extras (the media session's app, timeline and cover), written
// by the server tests' own writer (tests/serve/status_tools.py: the extras key
// in one reg import, as the bridge leaves it, and the cover file beside it),
// so that the page is fed exactly as the server tests feed the server.
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { runChild } from "./children.mjs";

const kServeTests = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "serve");
const kPython = "/usr/bin/python3";
const kWriteTimeoutMs = 60000;

const kScript = `
import json, sys
sys.path.insert(0, sys.argv[1])
import status_tools
asked = json.loads(sys.argv[2])
if asked.get("remove"):
    status_tools.remove_extras()
else:
    cover = asked.get("cover")
    status_tools.write_extras(
        asked.get("track"),
        app=asked.get("app"),
        timeline=asked.get("timeline"),
        cover=None if cover is None else status_tools.png_bytes(cover["width"], cover["height"], bytes(cover["rgba"])),
    )
`;

async function run(asked) {
    const ran = await runChild("the extras' writer", kPython, ["-c", kScript, kServeTests, JSON.stringify(asked)], kWriteTimeoutMs);
    if (ran.code !== 0) {
        throw new Error(`writing the extras ${JSON.stringify(asked)} failed with ${ran.code}: ${ran.stderr}`);
    }
}

// Writes what is given, as the bridge does: for a new track all of it with
// `track` (title, artist, album); for a change within the track only the
// changed values, track left out. timeline: { durationMs, positionMs,
// atUnixMs (default now), ratePercent (default 100) }; cover: { width,
// height, rgba: [r, g, b, a] }, a picture of one colour.
export function writeExtras({ track, app, timeline, cover } = {}) {
    return run({
        track: track ? [track.title, track.artist, track.album] : null,
        app: app ?? null,
        timeline: timeline
            ? [timeline.durationMs, timeline.positionMs, timeline.atUnixMs ?? Date.now(), timeline.ratePercent ?? 100]
            : null,
        cover: cover ?? null,
    });
}

// No extras key and no cover file, as before the bridge ever ran.
export function removeExtras() {
    return run({ remove: true });
}
