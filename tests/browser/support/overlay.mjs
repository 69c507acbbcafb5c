// What the overlay page shows, as a viewer sees it, and bounded waits for it.
import { kPatienceMs } from "./trackbeacon.mjs";

const kPollMs = 50;

// The line, why it is shown or not, whether it can be seen at all, and how
// many elements the line holds (a title is text: none).
export function overlayState(page) {
    return page.evaluate(() => {
        const box = document.getElementById("now-playing");
        const line = document.getElementById("track-line");
        const style = getComputedStyle(box);
        return {
            line: line.textContent,
            state: box.dataset.state,
            visible: style.visibility === "visible" && Number(style.opacity) > 0,
            elementsInLine: line.childElementCount,
        };
    });
}

// Waits until every member of `expected` is what the page shows.
export async function waitForOverlay(page, expected, caseName, timeoutMs = kPatienceMs) {
    const deadline = Date.now() + timeoutMs;
    let last;
    for (;;) {
        last = await overlayState(page);
        if (Object.entries(expected).every(([key, value]) => last[key] === value)) {
            return last;
        }
        if (Date.now() >= deadline) {
            throw new Error(
                `${caseName}: the overlay did not show ${JSON.stringify(expected)} within ${timeoutMs} ms; ` +
                    `it shows ${JSON.stringify(last)}`,
            );
        }
        await new Promise((resolve) => setTimeout(resolve, kPollMs));
    }
}

// What the recent view shows: its lines from the top, which of them is
// marked the newest, its state, and how many elements the lines hold (a
// title is text: none).
export function recentState(page) {
    return page.evaluate(() => {
        const list = document.getElementById("recent-tracks");
        const items = Array.from(list.querySelectorAll(".tb-recent-item"));
        return {
            lines: items.map((item) => item.querySelector(".tb-recent-line").textContent),
            newest: items.findIndex((item) => item.classList.contains("tb-newest")),
            state: list.dataset.state,
            visible: !list.hidden && getComputedStyle(list).display !== "none",
            elementsInLines: items.reduce((count, item) => count + item.querySelector(".tb-recent-line").childElementCount, 0),
            lineViewShown: getComputedStyle(document.getElementById("now-playing")).display !== "none",
        };
    });
}

// Waits until the recent view shows `lines` (top first) and every other
// member of `expected`.
export async function waitForRecent(page, expected, caseName, timeoutMs = kPatienceMs) {
    const deadline = Date.now() + timeoutMs;
    let last;
    for (;;) {
        last = await recentState(page);
        const same = (key, value) => JSON.stringify(last[key]) === JSON.stringify(value);
        if (Object.entries(expected).every(([key, value]) => same(key, value))) {
            return last;
        }
        if (Date.now() >= deadline) {
            throw new Error(
                `${caseName}: the recent view did not show ${JSON.stringify(expected)} within ${timeoutMs} ms; ` +
                    `it shows ${JSON.stringify(last)}`,
            );
        }
        await new Promise((resolve) => setTimeout(resolve, kPollMs));
    }
}

// One page of the test's own that holds the overlay at each of `urls`, one
// frame under another, the way OBS lays a browser source over a scene: every
// overlay is in the foreground, so its transitions run (a background tab's do
// not). The overlays' frames in the order of `urls`, and the page to close.
export async function openOverlays(chromium, urls, { width = 800, height = 90, backdrop = "transparent" } = {}) {
    const page = await chromium.browser.newPage();
    const attribute = (text) => text.replaceAll("&", "&amp;").replaceAll('"', "&quot;");
    const frames = urls
        .map(
            (url, index) =>
                `<iframe name="overlay-${index}" src="${attribute(url)}" width="${width}" height="${height}"></iframe>`,
        )
        .join("");
    await page.setViewport({ width, height: height * urls.length });
    await page.setContent(
        "<!DOCTYPE html><style>html,body{margin:0;background:" +
            backdrop +
            "}iframe{display:block;border:0}</style>" +
            frames,
        { waitUntil: "load", timeout: kPatienceMs },
    );
    const overlays = urls.map((_, index) => page.frames().find((frame) => frame.name() === `overlay-${index}`));
    return { page, overlays };
}
