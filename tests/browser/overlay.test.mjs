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
import { openOverlays, waitForOverlay, waitForRecent } from "./support/overlay.mjs";
import { fillEventStreams } from "./support/streams.mjs";
import { kPatienceMs, kServeHost, send, startServer, startTrackBeacon, windowsPath } from "./support/trackbeacon.mjs";

// The second track has characters outside ASCII (all in the ANSI code page the
// tests pin, so they are stored as sent) and text that would be markup.
const kTracks = [
    { name: "plain track", title: "Harbour Lights", artist: "The Lamplighters", album: "Signals at Night" },
    { name: "accents and markup", title: "Ça <b>brûle</b> & «co»", artist: "Zoë Ångström", album: "Été <i>" },
];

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
