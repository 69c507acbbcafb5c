// Takes the pictures of the overlay page on the streamers' page
// (docs/streaming.md), its line view and its recent view: the real
// TrackBeacon.exe, trackbeacon-send and trackbeacon-status --serve --history
// under Wine, the page in headless Chromium over a checkerboard, so that its
// transparent background shows. Run through scripts/overlay-screenshot.sh,
// inside a Wine session.
//   node screenshot.mjs OUTPUT.png RECENT.png
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startChromium } from "./support/chromium.mjs";
import { openOverlays, waitForOverlay, waitForRecent } from "./support/overlay.mjs";
import { kPatienceMs, send, startServer, startTrackBeacon, windowsPath } from "./support/trackbeacon.mjs";

// Played in this order; the last is the one playing in both pictures.
const kTracks = [
    { title: "Tidewater", artist: "Northern Quay", album: "Low Water" },
    { title: "Paper Lanterns", artist: "Ida Marsh", album: "Festival" },
    { title: "Harbour Lights", artist: "The Lamplighters", album: "Signals at Night" },
];
const kRecentQuery = "?view=recent&count=3";
const kWidth = 800;
const kHeight = 80;
const kRecentHeight = 200;
const kCheckerboard = "repeating-conic-gradient(#9a9a9a 0 25%, #d4d4d4 0 50%) 0 0 / 16px 16px";

const [output, recentOutput] = process.argv.slice(2);
if (!output || !recentOutput) {
    console.error("usage: node screenshot.mjs OUTPUT.png RECENT.png");
    process.exit(2);
}

// The page's settled look, not a frame of a fade or an arrival.
function settled(frame) {
    return frame.waitForFunction(() => document.getAnimations().every((animation) => animation.playState === "finished"), {
        timeout: kPatienceMs,
    });
}

const folder = mkdtempSync(join(tmpdir(), "trackbeacon-screenshot-"));
let program;
let server;
let chromium;
try {
    program = await startTrackBeacon();
    await send("stop");
    server = await startServer(0, ["--history", windowsPath(join(folder, "tracklist.csv"))]);
    chromium = await startChromium({ width: kWidth, height: kRecentHeight });
    const line = (track) => `${track.artist} - ${track.title}`;

    const recent = await openOverlays(chromium, [server.url + kRecentQuery], {
        width: kWidth,
        height: kRecentHeight,
        backdrop: kCheckerboard,
    });
    for (const [index, track] of kTracks.entries()) {
        await send("play", track.title, track.artist, track.album);
        const shown = kTracks.slice(0, index + 1).reverse().map(line);
        await waitForRecent(recent.overlays[0], { lines: shown }, `screenshot, recent after ${track.title}`);
    }
    await settled(recent.overlays[0]);
    await recent.page.screenshot({ path: recentOutput });
    console.log(`wrote ${recentOutput}`);
    await recent.page.close();

    const playing = kTracks.at(-1);
    const { page, overlays: [overlay] } = await openOverlays(chromium, [server.url], {
        width: kWidth,
        height: kHeight,
        backdrop: kCheckerboard,
    });
    await waitForOverlay(overlay, { line: line(playing), visible: true }, "screenshot");
    await settled(overlay);
    await page.screenshot({ path: output });
    console.log(`wrote ${output}`);
} finally {
    await chromium?.stop();
    await server?.stop();
    await program?.stop("SIGKILL");
    rmSync(folder, { recursive: true, force: true });
}
