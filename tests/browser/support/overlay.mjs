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

// Polls `read()` until `accept` takes what it gives; `what` names it in the
// failure, with the last value read.
export async function waitForValue(read, accept, what, timeoutMs = kPatienceMs) {
    const deadline = Date.now() + timeoutMs;
    let last;
    for (;;) {
        last = await read();
        if (accept(last)) {
            return last;
        }
        if (Date.now() >= deadline) {
            throw new Error(`${what}: not seen within ${timeoutMs} ms; last ${JSON.stringify(last)}`);
        }
        await new Promise((resolve) => setTimeout(resolve, kPollMs));
    }
}

// How far the bar of `barId` is filled as a viewer sees it: a screenshot of
// the bar, and along its middle row the end of the fill's colour (the box's
// rounded corner may cut the bar's start).
// { filledPx, widthPx }; null while the bar is not shown.
export async function barAsSeen(frame, barId) {
    const bar = await frame.$(`#${barId}`);
    const shown = await bar.evaluate((element) => !element.hidden && element.getBoundingClientRect().width > 0);
    if (!shown) {
        await bar.dispose();
        return null;
    }
    const picture = await bar.screenshot({ encoding: "base64" });
    await bar.dispose();
    return frame.evaluate(async (data, id) => {
        const fill = getComputedStyle(document.querySelector(`#${id} .tb-progress-fill`)).backgroundColor;
        const [red, green, blue] = fill.match(/\d+/g).map(Number);
        const image = new Image();
        image.src = `data:image/png;base64,${data}`;
        await image.decode();
        const canvas = document.createElement("canvas");
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext("2d");
        context.drawImage(image, 0, 0);
        const row = context.getImageData(0, Math.floor(image.height / 2), image.width, 1).data;
        let filledPx = 0;
        for (let x = 0; x < image.width; ++x) {
            const distance =
                Math.abs(row[4 * x] - red) + Math.abs(row[4 * x + 1] - green) + Math.abs(row[4 * x + 2] - blue);
            filledPx = distance < 60 ? x + 1 : filledPx;
        }
        return { filledPx, widthPx: image.width };
    }, picture, barId);
}

// The colour of the picture in the <img> of `imageId` as [r, g, b], or null
// while it shows none.
export function coverAsSeen(frame, imageId) {
    return frame.evaluate((id) => {
        const image = document.getElementById(id);
        if (image.hidden || getComputedStyle(image).display === "none" || !image.complete || image.naturalWidth === 0) {
            return null;
        }
        const canvas = document.createElement("canvas");
        canvas.width = 1;
        canvas.height = 1;
        const context = canvas.getContext("2d");
        context.drawImage(image, 0, 0, 1, 1);
        return Array.from(context.getImageData(0, 0, 1, 1).data.slice(0, 3));
    }, imageId);
}

// What the line view's marquee does: whether it is on, and where the line
// stands now (its translate: "none" at its start).
export function marqueeState(frame) {
    return frame.evaluate(() => {
        const line = document.getElementById("track-line");
        return {
            line: line.textContent,
            marquee: line.classList.contains("tb-marquee"),
            translate: getComputedStyle(line).translate,
            ellipsis: line.scrollWidth > line.clientWidth && getComputedStyle(line).textOverflow === "ellipsis",
        };
    });
}

// What the card view shows: its texts, how many elements they hold (titles
// are text: none), whether the note stands in for a cover, and the timeline.
export function cardState(frame) {
    return frame.evaluate(() => {
        const card = document.getElementById("track-card");
        const style = getComputedStyle(card);
        const texts = ["card-title", "card-artist", "card-album"].map((id) => document.getElementById(id));
        const timeline = document.getElementById("card-timeline");
        return {
            state: card.dataset.state,
            visible: style.visibility === "visible" && Number(style.opacity) > 0 && style.display !== "none",
            title: texts[0].textContent,
            artist: texts[1].textContent,
            album: texts[2].textContent,
            elementsInTexts: texts.reduce((count, element) => count + element.childElementCount, 0),
            iconShown: getComputedStyle(document.getElementById("card-icon")).display !== "none",
            timelineShown: getComputedStyle(timeline).display !== "none",
            time: document.getElementById("card-time").textContent,
            lineViewShown: getComputedStyle(document.getElementById("now-playing")).display !== "none",
        };
    });
}
