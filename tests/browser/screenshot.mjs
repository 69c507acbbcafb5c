// Takes the pictures of the overlay page on the streamers' page
// (docs/streaming.md): its line view, its recent view, and with a media
// player's extras (written as the bridge writes them, by the tests' writer)
// the line view with its cover and bar, and the card view: the real
// TrackBeacon.exe, trackbeacon-send and trackbeacon-status --serve --history
// under Wine, the page in headless Chromium over a checkerboard, so that its
// transparent background shows. Run through scripts/overlay-screenshot.sh,
// inside a Wine session.
//   node screenshot.mjs OUTPUT.png RECENT.png EXTRAS.png CARD.png
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startChromium } from "./support/chromium.mjs";
import { removeExtras, writeExtras } from "./support/extras.mjs";
import { barAsSeen, cardState, coverAsSeen, openOverlays, waitForOverlay, waitForRecent, waitForValue } from "./support/overlay.mjs";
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
// The box with a cover is taller than the line alone.
const kExtrasHeight = 96;
const kCardHeight = 220;
const kCheckerboard = "repeating-conic-gradient(#9a9a9a 0 25%, #d4d4d4 0 50%) 0 0 / 16px 16px";
// The media player's track: 1:23 into 3:45, its cover one colour.
const kPlayerTrack = { title: "Paper Lanterns", artist: "Ida Marsh", album: "Festival" };
const kPlayerTimeline = { durationMs: 225000, positionMs: 83000 };
const kPlayerCover = { width: 64, height: 64, rgba: [214, 92, 64, 255] };

const [output, recentOutput, extrasOutput, cardOutput] = process.argv.slice(2);
if (!output || !recentOutput || !extrasOutput || !cardOutput) {
    console.error("usage: node screenshot.mjs OUTPUT.png RECENT.png EXTRAS.png CARD.png");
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
    await page.close();

    // A media player's track, with its cover and timeline.
    await send("play", kPlayerTrack.title, kPlayerTrack.artist, kPlayerTrack.album);
    await writeExtras({ track: kPlayerTrack, app: "Spotify.exe", timeline: kPlayerTimeline, cover: kPlayerCover });
    const withExtras = await openOverlays(chromium, [server.url], {
        width: kWidth,
        height: kExtrasHeight,
        backdrop: kCheckerboard,
    });
    const [extrasOverlay] = withExtras.overlays;
    await waitForOverlay(extrasOverlay, { line: line(kPlayerTrack), visible: true }, "screenshot, extras");
    await waitForValue(() => coverAsSeen(extrasOverlay, "track-cover"), (seen) => seen !== null, "screenshot, the cover");
    await waitForValue(() => barAsSeen(extrasOverlay, "track-progress"), (bar) => bar !== null, "screenshot, the bar");
    await settled(extrasOverlay);
    await withExtras.page.screenshot({ path: extrasOutput });
    console.log(`wrote ${extrasOutput}`);
    await withExtras.page.close();

    const card = await openOverlays(chromium, [`${server.url}?view=card`], {
        width: kWidth,
        height: kCardHeight,
        backdrop: kCheckerboard,
    });
    const [cardOverlay] = card.overlays;
    await waitForValue(() => cardState(cardOverlay), (seen) => seen.visible && seen.timelineShown && !seen.iconShown,
        "screenshot, the card");
    await settled(cardOverlay);
    await card.page.screenshot({ path: cardOutput });
    console.log(`wrote ${cardOutput}`);
} finally {
    await chromium?.stop();
    await server?.stop();
    await removeExtras().catch(() => {});
    await program?.stop("SIGKILL");
    rmSync(folder, { recursive: true, force: true });
}
