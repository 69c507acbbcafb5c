// The overlay page in Debian's headless Chromium, served by the real
// trackbeacon-status --serve under Wine, fed by the real TrackBeacon.exe and
// trackbeacon-send.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, beforeEach, describe, it } from "node:test";
import { startChromium } from "./support/chromium.mjs";
import { removeExtras, writeExtras } from "./support/extras.mjs";
import {
    barAsSeen,
    cardState,
    coverAsSeen,
    marqueeState,
    openOverlays,
    waitForOverlay,
    waitForRecent,
    waitForValue,
} from "./support/overlay.mjs";
import { fillEventStreams } from "./support/streams.mjs";
import { kPatienceMs, kServeHost, send, startServer, startTrackBeacon, windowsPath } from "./support/trackbeacon.mjs";

// The second track has characters outside ASCII (all in the ANSI code page the
// tests pin, so they are stored as sent) and text that would be markup.
const kTracks = [
    { name: "plain track", title: "Harbour Lights", artist: "The Lamplighters", album: "Signals at Night" },
    { name: "accents and markup", title: "Ça <b>brûle</b> & «co»", artist: "Zoë Ångström", album: "Été <i>" },
];

// Tracks of a media player, with the extras the bridge adds.
const kLengthMs = 40000;
const kRed = [200, 30, 40];
const kBlue = [30, 60, 200];
const kExtrasTracks = [
    { title: "Tidewater", artist: "Northern Quay", album: "Low Water", colour: kRed },
    { title: "Paper <b>Lanterns</b> & «co»", artist: "Ida <i>Marsh</i>", album: "Fête <img src=x>", colour: kBlue },
];
const kLongTitle = {
    title: "Harbour Lights (Extended Night Version, Recorded Live at the Old Pier in the Rain)",
    artist: "The Lamplighters",
    album: "Signals at Night",
};
// The bar's screenshots are this far apart, with no event between them.
const kApartMs = 2000;
// Pixels of the bar that its edge's smoothing and a step of the page's clock
// may make of a share.
const kBarSlackPx = 3;

function coverOf(colour) {
    return { width: 4, height: 4, rgba: [...colour, 255] };
}

function near(seen, colour) {
    return seen !== null && seen.every((value, index) => Math.abs(value - colour[index]) <= 8);
}

// Counts the status events of a stream of the frame's own (the page's
// origin may read its server), from its first, the status at its start;
// last() is the newest status.
async function countEvents(frame) {
    await frame.evaluate(() => {
        window.testEvents = { count: 0, last: null, source: new EventSource("/events") };
        window.testEvents.source.addEventListener("status", (event) => {
            ++window.testEvents.count;
            window.testEvents.last = JSON.parse(event.data);
        });
    });
    return {
        count: () => frame.evaluate(() => window.testEvents.count),
        last: () => frame.evaluate(() => window.testEvents.last),
        close: () => frame.evaluate(() => window.testEvents.source.close()).catch(() => {}),
    };
}

// The same status, seen through two addresses of the page.
const kViews = [
    { name: "default line", query: "", line: (track) => `${track.artist} - ${track.title}` },
    {
        name: "?template=",
        query: `?template=${encodeURIComponent("{title} ({album})")}`,
        line: (track) => `${track.title} (${track.album})`,
    },
];

// A name of another site that points at this machine, as a rebinding page's
// name does once it has been bound again.
const kReboundName = "rebound.test";
// What the server answers a request for a name that is not its own.
const kForeignHostStatuses = [403, 421];

function playArguments(track) {
    return ["play", track.title, track.artist, track.album];
}

async function openPage(chromium, url) {
    const page = await chromium.browser.newPage();
    await page.goto(url, { waitUntil: "load", timeout: kPatienceMs });
    return page;
}

// A page of another origin: a server of the test's own on another port.
async function startOtherOrigin() {
    const server = createServer((request, response) => {
        response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
        response.end("<!DOCTYPE html><title>another site</title><p>another site</p>");
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    return {
        url: `http://127.0.0.1:${server.address().port}/`,
        // The browser keeps its connection for later: closed here, or
        // close() would wait for the browser to let go.
        stop: () =>
            new Promise((resolve) => {
                server.close(resolve);
                server.closeAllConnections();
            }),
    };
}

// Every way a page has to read another origin's response, each reported as
// what the page got to see.
function readStatusFrom(statusUrl, eventsUrl) {
    const kEventPatienceMs = 5000;
    const asText = (promise) => promise.then((text) => `read: ${text}`, (error) => `refused: ${error.name}`);
    return Promise.all([
        asText(fetch(statusUrl, { cache: "no-store" }).then((response) => response.text())),
        asText(fetch(statusUrl, { cache: "no-store", mode: "no-cors" }).then((response) => response.text())),
        asText(
            new Promise((resolve, reject) => {
                const request = new XMLHttpRequest();
                request.open("GET", statusUrl);
                request.onload = () => resolve(request.responseText);
                request.onerror = () => reject(new TypeError("XMLHttpRequest failed"));
                request.send();
            }),
        ),
        asText(
            new Promise((resolve, reject) => {
                const source = new EventSource(eventsUrl);
                const timer = setTimeout(() => {
                    source.close();
                    reject(new RangeError("no event"));
                }, kEventPatienceMs);
                source.addEventListener("status", (event) => {
                    clearTimeout(timer);
                    source.close();
                    resolve(event.data);
                });
                source.onerror = () => {
                    clearTimeout(timer);
                    source.close();
                    reject(new TypeError("EventSource failed"));
                };
            }),
        ),
    ]).then(([fetched, opaque, xhr, events]) => ({ fetched, opaque, xhr, events }));
}

describe("overlay page", () => {
    let program;
    let server;
    let chromium;

    // Each case starts from a running TrackBeacon and server, also after a
    // case that ended one of them and failed before starting it again.
    async function startMissing() {
        if (!program?.running()) {
            program = await startTrackBeacon();
        }
        if (!server?.running()) {
            server = await startServer();
        }
    }

    before(async () => {
        chromium = await startChromium({ names: { [kReboundName]: "127.0.0.1" } });
        await removeExtras();
    });
    beforeEach(startMissing);

    after(async () => {
        await chromium?.stop();
        await server?.stop();
        // The key is left as a stop leaves it, not with a track of these
        // cases that a later test might announce again (and see no change).
        if (program?.running()) {
            await send("stop").catch(() => {});
        }
        await program?.stop("SIGKILL");
    });

    it("shows each track sent, in each form of the line, and hides on a stop", async () => {
        const { page, overlays } = await openOverlays(
            chromium,
            kViews.map((view) => server.url + view.query),
        );
        try {
            for (const track of kTracks) {
                await send(...playArguments(track));
                for (const [index, view] of kViews.entries()) {
                    await waitForOverlay(
                        overlays[index],
                        { line: view.line(track), state: "playing", visible: true, elementsInLine: 0 },
                        `${track.name}, ${view.name}`,
                    );
                }
            }
            await send("stop");
            for (const [index, view] of kViews.entries()) {
                await waitForOverlay(overlays[index], { state: "stopped", visible: false }, `stop, ${view.name}`);
            }
        } finally {
            await page.close();
        }
    });

    it("hides when TrackBeacon ends, and shows the next track once it runs again", async () => {
        const { page, overlays: [overlay] } = await openOverlays(chromium, [server.url]);
        try {
            const [first, next] = kTracks;
            await send(...playArguments(first));
            await waitForOverlay(overlay, { line: kViews[0].line(first), visible: true }, "before the end");

            await program.stop("SIGKILL");
            await waitForOverlay(overlay, { state: "not-running", visible: false }, "TrackBeacon ended");

            program = await startTrackBeacon();
            await send(...playArguments(next));
            await waitForOverlay(overlay, { line: kViews[0].line(next), state: "playing", visible: true }, "running again");
        } finally {
            await page.close();
        }
    });

    it("hides while the server is gone, and catches up by itself when it is back", async () => {
        const { page, overlays: [overlay] } = await openOverlays(chromium, [server.url]);
        try {
            const [first, next] = kTracks;
            await send(...playArguments(first));
            await waitForOverlay(overlay, { line: kViews[0].line(first), visible: true }, "before the server ends");

            const { port } = server;
            await server.stop();
            await waitForOverlay(overlay, { state: "offline", visible: false }, "server gone");

            // Announced while nobody serves: the page must show it, not the
            // track it saw last.
            await send(...playArguments(next));
            server = await startServer(port);
            await waitForOverlay(overlay, { line: kViews[0].line(next), state: "playing", visible: true }, "server back");
        } finally {
            await page.close();
        }
    });

    it("opens its stream again by itself after the server refused it as full", async () => {
        const [track] = kTracks;
        await send(...playArguments(track));
        const full = await fillEventStreams(`${server.url}events`);
        let opened;
        try {
            opened = await openOverlays(chromium, [server.url]);
            const [overlay] = opened.overlays;
            await waitForOverlay(overlay, { state: "offline", visible: false }, `refused (${full.heldCount} streams held)`);
            full.release();
            await waitForOverlay(overlay, { line: kViews[0].line(track), visible: true }, "room again");
        } finally {
            full.release();
            await opened?.page.close();
        }
    });

    // --history FILE is trackbeacon-status's; the tray keeps a tracklist of its own.
    const trackless = kServeHost === "tray" ? "the tray host takes no --history" : false;
    it("shows the recent tracks newest on top, each new one arriving there, markup as text", { skip: trackless }, async () => {
        const folder = mkdtempSync(join(tmpdir(), "trackbeacon-recent-"));
        // From a stop: a track that plays when the server starts is the list's first line.
        await send("stop");
        const keeping = await startServer(0, ["--history", windowsPath(join(folder, "tracklist.csv"))]);
        const recentViews = [
            { query: "?view=recent&count=3", count: 3, line: kViews[0].line },
            { query: `?view=recent&count=2&template=${encodeURIComponent("{title}")}`, count: 2, line: (t) => t.title },
        ];
        let opened;
        try {
            opened = await openOverlays(chromium, recentViews.map((view) => keeping.url + view.query), { height: 200 });
            for (const [index] of recentViews.entries()) {
                await waitForRecent(opened.overlays[index], { lines: [], state: "live", lineViewShown: false }, "empty");
            }
            const tracks = [
                ...kTracks,
                { title: "<script>alert(1)</script><b>Bold</b>", artist: "<img src=x onerror=alert(2)>", album: "" },
                { title: "Fourth", artist: "The Lamplighters", album: "" },
            ];
            for (const [sent, track] of tracks.entries()) {
                await send(...playArguments(track));
                for (const [index, view] of recentViews.entries()) {
                    const shown = tracks.slice(0, sent + 1).reverse().slice(0, view.count).map(view.line);
                    await waitForRecent(
                        opened.overlays[index],
                        { lines: shown, newest: 0, state: "live", visible: true, elementsInLines: 0 },
                        `after ${track.title}, ${view.query}`,
                    );
                }
            }
        } finally {
            await opened?.page.close();
            await keeping.stop();
            rmSync(folder, { recursive: true, force: true });
        }
    });

    it("moves the bar between events, jumps at a seek, and holds it at rate 0", async () => {
        const [track] = kExtrasTracks;
        await send(...playArguments(track));
        const { page, overlays: [overlay] } = await openOverlays(chromium, [server.url]);
        const line = kViews[0].line(track);
        let events;
        try {
            await writeExtras({ track, app: "Spotify.exe", timeline: { durationMs: kLengthMs, positionMs: 4000 } });
            await waitForValue(() => barAsSeen(overlay, "track-progress"), (bar) => bar !== null, "the bar");
            await waitForOverlay(overlay, { line, visible: true }, "the track with its bar");

            events = await countEvents(overlay);
            // The key is written a value at a time: counted from the status
            // that holds all of it.
            await waitForValue(events.last, (status) => status?.duration_ms === kLengthMs && status.app === "Spotify.exe",
                "the counting stream's status with the timeline");
            const before = await events.count();
            // Each screenshot is taken at some moment between the clock's
            // readings around it, later on a busy machine: the bar is held
            // to the shortest and the longest time between the two.
            const firstFromMs = Date.now();
            const first = await barAsSeen(overlay, "track-progress");
            const firstToMs = Date.now();
            // The interval measured, not a wait for something.
            await new Promise((resolve) => setTimeout(resolve, kApartMs));
            const secondFromMs = Date.now();
            const second = await barAsSeen(overlay, "track-progress");
            const secondToMs = Date.now();
            assert.equal(await events.count(), before, "an event came between the screenshots");
            const pxIn = (ms) => (first.widthPx * ms) / kLengthMs;
            const leastPx = pxIn(secondFromMs - firstToMs) - kBarSlackPx;
            const mostPx = pxIn(secondToMs - firstFromMs) + kBarSlackPx;
            const movedPx = second.filledPx - first.filledPx;
            assert.ok(
                movedPx >= leastPx && movedPx <= mostPx,
                `the bar moved ${movedPx} px in about ${kApartMs} ms with no event, not ${leastPx.toFixed(1)} to ` +
                    `${mostPx.toFixed(1)} px (${JSON.stringify(first)} then ${JSON.stringify(second)})`,
            );

            const cases = [
                { name: "a seek ahead", positionMs: 30000, ratePercent: 100 },
                { name: "a seek back", positionMs: 2000, ratePercent: 100 },
                { name: "rate 0", positionMs: 10000, ratePercent: 0 },
            ];
            for (const step of cases) {
                const atUnixMs = Date.now();
                await writeExtras({ timeline: { durationMs: kLengthMs, positionMs: step.positionMs, atUnixMs, ratePercent: step.ratePercent } });
                // Where the bar stands while it is seen: the page's clock moves
                // it on from the snapshot's moment.
                const seen = async () => {
                    const fromMs = Date.now();
                    const bar = await barAsSeen(overlay, "track-progress");
                    const nowMs = (fromMs + Date.now()) / 2;
                    const positionMs = step.positionMs + ((nowMs - atUnixMs) * step.ratePercent) / 100;
                    return { ...bar, expectedPx: (bar.widthPx * positionMs) / kLengthMs };
                };
                const at = await waitForValue(
                    seen,
                    (bar) => Math.abs(bar.filledPx - bar.expectedPx) <= 2 * kBarSlackPx,
                    `${step.name}: the bar at ${step.positionMs} of ${kLengthMs} ms`,
                );
                if (step.ratePercent === 0) {
                    // The interval measured: a bar at rate 0 stands through it.
                    await new Promise((resolve) => setTimeout(resolve, kApartMs));
                    const later = await barAsSeen(overlay, "track-progress");
                    assert.equal(later.filledPx, at.filledPx, `${step.name}: the bar moved`);
                }
            }
        } finally {
            await events?.close();
            await page.close();
            await removeExtras();
        }
    });

    it("shows the cover with the track, changes it with the track, and shows none for a track without", async () => {
        const { page, overlays } = await openOverlays(chromium, [server.url, `${server.url}?cover=0`]);
        const [withCover, withoutCover] = overlays;
        try {
            for (const track of kExtrasTracks) {
                await send(...playArguments(track));
                await writeExtras({ track, app: "Spotify.exe", cover: coverOf(track.colour) });
                await waitForValue(() => coverAsSeen(withCover, "track-cover"), (seen) => near(seen, track.colour),
                    `${track.title}: its cover`);
                await waitForOverlay(withCover, { line: kViews[0].line(track), visible: true, elementsInLine: 0 }, track.title);
                await waitForOverlay(withoutCover, { line: kViews[0].line(track), visible: true }, `${track.title}, ?cover=0`);
                assert.equal(await coverAsSeen(withoutCover, "track-cover"), null, `${track.title}: a cover with ?cover=0`);
            }
            // A messenger sender's track: the extras name another track.
            const plain = kTracks[0];
            await send(...playArguments(plain));
            await waitForOverlay(withCover, { line: kViews[0].line(plain), visible: true }, "a track without extras");
            assert.equal(await coverAsSeen(withCover, "track-cover"), null, "the last track's cover stayed");
            const icon = await withCover.evaluate(() => getComputedStyle(document.getElementById("track-icon")).display);
            assert.notEqual(icon, "none", "no note in place of the cover");
        } finally {
            await page.close();
            await removeExtras();
        }
    });

    it("scrolls a line wider than its box, not a short one, and never with ?marquee=0 or less motion", async () => {
        const [short] = kTracks;
        const long = kViews[0].line(kLongTitle);
        // One page at a time: a page behind another runs no animations.
        const views = [
            { name: "default", query: "", long: { marquee: true, scrolls: true } },
            { name: "?marquee=0", query: "?marquee=0", long: { marquee: false, ellipsis: true } },
            { name: "less motion", query: "", lessMotion: true, long: { marquee: false, ellipsis: true } },
        ];
        for (const view of views) {
            await send(...playArguments(short));
            const { page, overlays: [frame] } = await openOverlays(chromium, [server.url + view.query]);
            try {
                if (view.lessMotion) {
                    await page.emulateMediaFeatures([{ name: "prefers-reduced-motion", value: "reduce" }]);
                }
                // Short pauses, through the variable the streamer restyles.
                await frame.evaluate(() => document.documentElement.style.setProperty("--tb-marquee-pause", "300ms"));
                const still = await waitForValue(() => marqueeState(frame), (state) => state.line === kViews[0].line(short),
                    `${view.name}: a short line`);
                assert.deepEqual([still.marquee, still.translate, still.ellipsis], [false, "none", false],
                    `${view.name}, a short line: ${JSON.stringify(still)}`);

                await send(...playArguments(kLongTitle));
                if (view.long.scrolls) {
                    await waitForValue(() => marqueeState(frame), (state) => state.line === long && state.marquee && state.translate !== "none",
                        `${view.name}: a long line scrolling`);
                } else {
                    const seen = await waitForValue(() => marqueeState(frame), (state) => state.line === long, `${view.name}: a long line`);
                    // Longer than the pause and the fade: a scroll would have begun.
                    await new Promise((resolve) => setTimeout(resolve, 1000));
                    const later = await marqueeState(frame);
                    assert.deepEqual([seen.marquee, later.translate, seen.ellipsis], [false, "none", true],
                        `${view.name}, a long line: ${JSON.stringify(later)}`);
                }
            } finally {
                await page.close();
            }
        }
    });

    it("shows the card with its cover, texts as text and the time, and no time while the length is unknown", async () => {
        const { page, overlays: [card] } = await openOverlays(chromium, [`${server.url}?view=card`], { height: 240 });
        try {
            const track = kExtrasTracks[1];
            await send(...playArguments(track));
            await writeExtras({ track, app: "Spotify.exe", cover: coverOf(track.colour), timeline: { durationMs: kLengthMs, positionMs: 5000 } });
            const texts = { title: track.title, artist: track.artist, album: track.album, elementsInTexts: 0 };
            const first = await waitForValue(() => cardState(card),
                (seen) => seen.visible && seen.title === track.title && seen.timelineShown && !seen.iconShown,
                "the card with its timeline and cover");
            const { title, artist, album, elementsInTexts, lineViewShown, state } = first;
            assert.deepEqual(
                { title, artist, album, elementsInTexts, lineViewShown, state },
                { ...texts, lineViewShown: false, state: "playing" },
                "the card's texts",
            );
            assert.match(first.time, /^0:0[5-9] \/ 0:40$/, "the time played and the length");
            assert.ok(near(await coverAsSeen(card, "card-cover"), track.colour), "the card's cover");
            await waitForValue(() => cardState(card), (seen) => seen.time !== first.time, "the time moving on");
            assert.notEqual(await barAsSeen(card, "card-progress"), null, "the card's bar");

            // Unknown lengths: none (a messenger sender's track), and 0.
            const plain = kTracks[0];
            await send(...playArguments(plain));
            const none = await waitForValue(() => cardState(card), (seen) => seen.visible && seen.title === plain.title,
                "a track without extras");
            assert.deepEqual([none.timelineShown, none.time, none.iconShown], [false, "", true], `without extras: ${JSON.stringify(none)}`);
            await writeExtras({ track: plain, app: "Spotify.exe", cover: coverOf(kRed), timeline: { durationMs: 0, positionMs: 0 } });
            await waitForValue(() => coverAsSeen(card, "card-cover"), (seen) => near(seen, kRed), "a length of 0: its cover");
            const zero = await cardState(card);
            assert.deepEqual([zero.timelineShown, zero.time], [false, ""], `a length of 0: ${JSON.stringify(zero)}`);
        } finally {
            await page.close();
            await removeExtras();
        }
    });

    it("lets no page of another origin read the status", async () => {
        const [track] = kTracks;
        await send(...playArguments(track));
        const statusUrl = `${server.url}status.json`;
        const eventsUrl = `${server.url}events`;

        // The server's own page reads it: the probes work, so a refusal
        // below is the browser's rule and not a broken probe.
        const own = await openPage(chromium, server.url);
        try {
            const seen = await own.evaluate(readStatusFrom, statusUrl, eventsUrl);
            for (const [probe, result] of Object.entries(seen)) {
                assert.match(result, /^read: .*"title":"Harbour Lights"/, `own origin, ${probe}: ${result}`);
            }
        } finally {
            await own.close();
        }

        const other = await startOtherOrigin();
        const page = await openPage(chromium, other.url);
        try {
            const seen = await page.evaluate(readStatusFrom, statusUrl, eventsUrl);
            assert.deepEqual(
                seen,
                {
                    fetched: "refused: TypeError",
                    opaque: "read: ",
                    xhr: "refused: TypeError",
                    events: "refused: TypeError",
                },
                `another origin (${other.url}) read the status`,
            );
        } finally {
            await page.close();
            await other.stop();
        }
    });

    it("answers a page under another name with a refusal, not the status", async () => {
        const [track] = kTracks;
        await send(...playArguments(track));
        const page = await chromium.browser.newPage();
        try {
            for (const path of ["", "status.json", "status.txt"]) {
                const url = `http://${kReboundName}:${server.port}/${path}`;
                const response = await page.goto(url, { timeout: kPatienceMs });
                const body = await response.text();
                assert.ok(kForeignHostStatuses.includes(response.status()), `${url}: answered ${response.status()}`);
                assert.doesNotMatch(body, /Harbour Lights/, `${url}: the refusal holds the status`);
            }
        } finally {
            await page.close();
        }
    });
});
