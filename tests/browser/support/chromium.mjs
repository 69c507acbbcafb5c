// Debian's Chromium, headless, driven through puppeteer-core: started with a
// profile of its own and stopped again by its PID.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";

import { isAlive } from "./children.mjs";

export const kChromiumPath = process.env.TRACKBEACON_CHROMIUM ?? "/usr/bin/chromium";
const kStartTimeoutMs = 30000;
const kCloseTimeoutMs = 5000;

// Nothing that talks to the network on its own (updates, sync, field trials):
// the only traffic is the page's, to loopback.
function chromiumArguments(profileDir, names) {
    const args = [
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        // Straight to loopback, whatever proxy the environment names.
        "--no-proxy-server",
        `--user-data-dir=${profileDir}`,
    ];
    // Host names of the test's own, each resolved to a loopback address
    // without asking any name server.
    const rules = Object.entries(names).map(([name, address]) => `MAP ${name} ${address}`);
    if (rules.length > 0) {
        args.push(`--host-resolver-rules=${rules.join(", ")}`);
    }
    // Chromium's sandbox refuses to start as root.
    if (process.getuid?.() === 0) {
        args.push("--no-sandbox");
    }
    return args;
}

// Starts Chromium; `stop()` ends exactly that process (and removes its
// profile), also when the browser no longer answers. `names` maps host names
// to the addresses the browser is to find for them.
export async function startChromium({ width = 800, height = 200, names = {} } = {}) {
    const profileDir = await mkdtemp(join(tmpdir(), "trackbeacon-chromium-"));
    let browser;
    try {
        browser = await puppeteer.launch({
            executablePath: kChromiumPath,
            ignoreDefaultArgs: true,
            args: chromiumArguments(profileDir, names),
            pipe: true,
            defaultViewport: { width, height },
            timeout: kStartTimeoutMs,
            handleSIGINT: false,
            handleSIGTERM: false,
            handleSIGHUP: false,
        });
    } catch (error) {
        await rm(profileDir, { recursive: true, force: true });
        throw new Error(`Chromium (${kChromiumPath}) did not start: ${error.message}`);
    }
    const pid = browser.process().pid;
    const stop = async () => {
        await Promise.race([
            browser.close().catch(() => {}),
            new Promise((resolve) => setTimeout(resolve, kCloseTimeoutMs)),
        ]);
        if (isAlive(pid)) {
            process.kill(pid, "SIGKILL");
        }
        await rm(profileDir, { recursive: true, force: true, maxRetries: 5 });
    };
    return { browser, pid, stop };
}
