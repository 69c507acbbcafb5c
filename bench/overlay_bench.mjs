// What the overlay page costs while its parts move: headless Chromium's CPU
// time (every process of the browser, from /proc) over one stretch, for
// browsers side by side in the same run. One shows the line view with a short
// line and no timeline, so that nothing moves; one shows a line too wide for
// its box (the marquee scrolls now and then) over a bar that runs; two more
// show each of those parts alone. A fifth shows, for comparison, a bar of the
// same size moved by one CSS transition over the whole track, the way a page
// might move it, to show why the page steps its bar instead. All but that one
// are fed the same page
// (companions/server/overlay.html) by a small server of this benchmark's own,
// which sends one status event and nothing more: what is measured is the
// page's cost between events, not the server's.
//   node bench/overlay_bench.mjs [--smoke]
// Prints ROW lines for scripts/bench.sh.
import { readFileSync, readdirSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateSync, crc32 } from "node:zlib";
import { startChromium } from "../tests/browser/support/chromium.mjs";
import { openOverlays, waitForOverlay, waitForValue } from "../tests/browser/support/overlay.mjs";

const kBenchmark = "12 overlay (Chromium)";
const kPage = join(dirname(fileURLToPath(import.meta.url)), "..", "companions", "server", "overlay.html");
const kSmoke = process.argv.includes("--smoke");
const kMeasureMs = kSmoke ? 5000 : 60000;
// Before the measure: every browser has done starting (its helper
// processes spend for some seconds after the first page).
const kSettleMs = kSmoke ? 2000 : 10000;
const kGoalPercent = 2;
const kWidth = 800;
const kHeight = 90;
const kCoverSide = 64;
const kCoverPath = "/cover?v=00112233aabbccdd";
// Linux's clock ticks, as /proc/PID/stat counts CPU time.
const kTicksPerSecond = 100;

const kShortTrack = { title: "Tidewater", artist: "Northern Quay", album: "Low Water" };
const kLongTrack = {
    title: "Harbour Lights (Extended Night Version, Live at the Old Pier)",
    artist: "The Lamplighters",
    album: "Signals at Night",
};

// A cover: a square of one colour, as a PNG.
function coverPng() {
    const chunk = (type, data) => {
        const head = Buffer.alloc(8);
        head.writeUInt32BE(data.length, 0);
        head.write(type, 4, "latin1");
        const sum = Buffer.alloc(4);
        sum.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
        return Buffer.concat([head, data, sum]);
    };
    const header = Buffer.alloc(13);
    header.writeUInt32BE(kCoverSide, 0);
    header.writeUInt32BE(kCoverSide, 4);
    header.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB
    const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(kCoverSide * 3, Buffer.from([0x2a, 0x6f, 0x97]))]);
    const pixels = deflateSync(Buffer.concat(Array(kCoverSide).fill(row)));
    return Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        chunk("IHDR", header),
        chunk("IDAT", pixels),
        chunk("IEND", Buffer.alloc(0)),
    ]);
}

// The status the server sends, with a timeline and a cover or without.
function statusOf(track, moving) {
    const known = (value) => (moving ? value : null);
    return {
        running: true,
        playing: true,
        ...track,
        updated: new Date().toISOString().replace(/\.\d+Z$/, "Z"),
        line: `${track.artist} - ${track.title}`,
        app: known("Spotify.exe"),
        cover: known(kCoverPath),
        duration_ms: known(240000),
        position_ms: known(1000),
        position_at: known(new Date().toISOString()),
        rate: known(1.0),
    };
}

// A bar as wide as the line view's, moved from 10 % to its end by one
// transition over 216 s: the rest of a 240 s track.
const kTransitionPage = `<!DOCTYPE html><html><body style="margin:0;background:transparent">
<div style="width:${kWidth - 8}px;height:4px;margin:4px;background:rgba(255,255,255,0.18)">
<div id="fill" style="height:100%;background:#ffc83d;transform-origin:left;transform:scaleX(0.1)"></div></div>
<script>
const fill = document.getElementById("fill");
setTimeout(() => {
    fill.style.transition = "transform 216000ms linear";
    fill.style.transform = "scaleX(1)";
}, 100);
</script></body></html>`;

// The page at /, the cover at /cover, at /events?feed=NAME one status event
// of that feed (streams stay open until stop()), and the comparison's page at
// /transition.
function startFeed(feeds) {
    const page = readFileSync(kPage);
    const cover = coverPng();
    const server = createServer((request, response) => {
        const url = new URL(request.url, "http://127.0.0.1");
        if (url.pathname === "/") {
            response.writeHead(200, { "Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-store" });
            response.end(page);
        } else if (url.pathname === "/transition") {
            response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
            response.end(kTransitionPage);
        } else if (url.pathname === "/cover") {
            response.writeHead(200, { "Content-Type": "image/png" });
            response.end(cover);
        } else if (url.pathname === "/events" && feeds[url.searchParams.get("feed")]) {
            response.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-store" });
            response.write(`event: status\ndata: ${JSON.stringify(feeds[url.searchParams.get("feed")])}\n\n`);
        } else {
            response.writeHead(404).end();
        }
    });
    return new Promise((resolve) =>
        server.listen(0, "127.0.0.1", () =>
            resolve({
                url: `http://127.0.0.1:${server.address().port}/`,
                stop: () =>
                    new Promise((done) => {
                        server.close(done);
                        server.closeAllConnections();
                    }),
            }),
        ),
    );
}

// Every process of the browser whose PID is root: its user and system
// ticks, by PID.
function treeTicks(root) {
    const parents = new Map();
    const ticks = new Map();
    for (const name of readdirSync("/proc")) {
        if (!/^\d+$/.test(name)) {
            continue;
        }
        let stat;
        try {
            stat = readFileSync(`/proc/${name}/stat`, "latin1");
        } catch {
            continue;  // ended meanwhile
        }
        // The name in parentheses may hold spaces: the fields follow its last ")".
        const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
        parents.set(Number(name), Number(fields[1]));
        ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
    }
    const inTree = (pid) => {
        for (let at = pid; at > 1; at = parents.get(at) ?? 0) {
            if (at === root) {
                return true;
            }
        }
        return false;
    };
    return new Map([...ticks].filter(([pid]) => inTree(pid)));
}

// The ticks spent between two readings; a process new in the second counts
// from nothing, one that ended is lost with what it spent since the first.
function spentTicks(before, after) {
    let spent = 0;
    for (const [pid, ticks] of after) {
        spent += ticks - (before.get(pid) ?? 0);
    }
    return spent;
}

const percentOfCore = (ticks, ms) => (ticks / kTicksPerSecond / (ms / 1000)) * 100;

function row(measure, figure, target = "", verdict = "") {
    console.log(["ROW", kBenchmark, measure, figure, target, verdict].join("\t"));
}

// What shows in each: whether the marquee and the bar are there.
const cases = [
    { name: "plain line view, nothing moving", feed: "still", query: "", parts: { marquee: false, bar: false } },
    { name: "bar and marquee", feed: "moving", query: "", parts: { marquee: true, bar: true } },
    { name: "bar alone", feed: "moving", query: "&marquee=0", parts: { marquee: false, bar: true } },
    { name: "marquee alone", feed: "moving", query: "&progress=0", parts: { marquee: true, bar: false } },
];
const feeds = { still: statusOf(kShortTrack, false), moving: statusOf(kLongTrack, true) };
const feed = await startFeed(feeds);
const started = [];
try {
    const transition = await startChromium({ width: kWidth, height: kHeight });
    started.push(transition);
    const transitionPage = await openOverlays(transition, [`${feed.url}transition`], { width: kWidth, height: kHeight });
    await waitForValue(
        () => transitionPage.overlays[0].evaluate(() => document.getAnimations().length),
        (count) => count === 1,
        "the comparison's transition",
    );
    for (const entry of cases) {
        const chromium = await startChromium({ width: kWidth, height: kHeight });
        started.push(chromium);
        const url = `${feed.url}?feed=${entry.feed}${entry.query}`;
        const { overlays } = await openOverlays(chromium, [url], { width: kWidth, height: kHeight });
        await waitForOverlay(overlays[0], { line: feeds[entry.feed].line, visible: true }, entry.name);
        const shown = await overlays[0].evaluate(() => ({
            marquee: document.getElementById("track-line").classList.contains("tb-marquee"),
            bar: !document.getElementById("track-progress").hidden,
        }));
        if (JSON.stringify(shown) !== JSON.stringify(entry.parts)) {
            throw new Error(`${entry.name}: the page shows ${JSON.stringify(shown)}, not ${JSON.stringify(entry.parts)}`);
        }
        entry.chromium = chromium;
        entry.overflowPx = await overlays[0].evaluate(
            () => document.getElementById("track-line").scrollWidth - document.getElementById("track-line").parentElement.clientWidth,
        );
    }
    await new Promise((resolve) => setTimeout(resolve, kSettleMs));

    const browsers = [...cases.map((entry) => entry.chromium), transition];
    const before = browsers.map((chromium) => treeTicks(chromium.pid));
    const startMs = Date.now();
    await new Promise((resolve) => setTimeout(resolve, kMeasureMs));
    const after = browsers.map((chromium) => treeTicks(chromium.pid));
    const elapsedMs = Date.now() - startMs;

    const percents = browsers.map((_, index) => percentOfCore(spentTicks(before[index], after[index]), elapsedMs));
    const seconds = (elapsedMs / 1000).toFixed(0);
    for (const [index, entry] of cases.entries()) {
        row(`${entry.name}: CPU over ${seconds} s, % of one core`, percents[index].toFixed(2));
    }
    row("the marquee's line: wider than its box by, px", String(Math.round(cases[1].overflowPx)));
    for (const index of [2, 3]) {
        row(`${cases[index].name} - plain, % of one core`, (percents[index] - percents[0]).toFixed(2));
    }
    row(
        "for comparison: a bar of one CSS transition over the track - plain, % of one core",
        (percents[cases.length] - percents[0]).toFixed(2),
    );
    const more = percents[1] - percents[0];
    row("bar and marquee - plain, % of one core", more.toFixed(2), `< ${kGoalPercent}`, more < kGoalPercent ? "met" : "missed");
} finally {
    for (const chromium of started) {
        await chromium.stop();
    }
    await feed.stop();
}
