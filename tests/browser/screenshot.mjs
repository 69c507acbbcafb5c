// Takes the picture of the overlay page on the streamers' page
// (docs/streaming.md): the real TrackBeacon.exe, trackbeacon-send and
// trackbeacon-status --serve under Wine, the page in headless Chromium over a
// checkerboard, so that its transparent background shows. Run through scripts/overlay-screenshot.sh, inside a Wine session.
//   node screenshot.mjs OUTPUT.png
import { startChromium } from "./support/chromium.mjs";
import { openOverlays, waitForOverlay } from "./support/overlay.mjs";
import { kPatienceMs, send, startServer, startTrackBeacon } from "./support/trackbeacon.mjs";

const kTrack = { title: "Harbour Lights", artist: "The Lamplighters", album: "Signals at Night" };
const kWidth = 800;
const kHeight = 80;
const kCheckerboard = "repeating-conic-gradient(#9a9a9a 0 25%, #d4d4d4 0 50%) 0 0 / 16px 16px";

const output = process.argv[2];
if (!output) {
    console.error("usage: node screenshot.mjs OUTPUT.png");
    process.exit(2);
}

let program;
let server;
let chromium;
try {
    program = await startTrackBeacon();
    server = await startServer();
    chromium = await startChromium({ width: kWidth, height: kHeight });
    await send("play", kTrack.title, kTrack.artist, kTrack.album);

    const { page, overlays: [overlay] } = await openOverlays(chromium, [server.url], {
        width: kWidth,
        height: kHeight,
        backdrop: kCheckerboard,
    });
    await waitForOverlay(overlay, { line: `${kTrack.artist} - ${kTrack.title}`, visible: true }, "screenshot");
    // The picture shows the settled page, not a frame of its fade-in.
    await overlay.waitForFunction(() => document.getAnimations().every((animation) => animation.playState === "finished"), {
        timeout: kPatienceMs,
    });
    await page.screenshot({ path: output });
    console.log(`wrote ${output}`);
} finally {
    await chromium?.stop();
    await server?.stop();
    await program?.stop("SIGKILL");
}
