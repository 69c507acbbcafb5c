// The real Windows side under Wine, from a Linux-side test: TrackBeacon.exe,
// trackbeacon-send and the status server (through the server tests' own
// starter, tests/serve/serve_run.py, which starts trackbeacon-status --serve,
// or the tray program when TRACKBEACON_SERVE_HOST=tray). Each started process
// is stopped by its PID.
import { existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { runChild, startChild, waitForOutput } from "./children.mjs";

const kRepository = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "..");
const kServeRun = join(kRepository, "tests", "serve", "serve_run.py");
const kPython = "/usr/bin/python3";
const kWine = "wine";
// The start line of the server: "TrackBeacon status at http://127.0.0.1:PORT/".
const kUrlPattern = /http:\/\/[^ \r\n]+\//;

export const kPatienceMs = 15000;
const kPollMs = 100;
const kSendTimeoutMs = 15000;
// Who hosts the server; serve_run.py reads the same variable.
export const kServeHost = process.env.TRACKBEACON_SERVE_HOST ?? "status";
// trackbeacon-status's exit code when the port is in use.
const kExitPortInUse = 4;

// The folder with TrackBeacon.exe and the tools, given by the build.
export function binFolder() {
    const folder = process.env.TRACKBEACON_BIN;
    if (!folder || !existsSync(join(folder, "TrackBeacon.exe"))) {
        throw new Error(`TRACKBEACON_BIN must name the folder of TrackBeacon.exe (it is "${folder ?? ""}")`);
    }
    return folder;
}

// trackbeacon-send with `args`; its exit code and output.
export function sendRaw(...args) {
    return runChild("trackbeacon-send", kWine, [join(binFolder(), "trackbeacon-send.exe"), ...args], kSendTimeoutMs);
}

// trackbeacon-send with `args`, which must be delivered.
export async function send(...args) {
    const sent = await sendRaw(...args);
    if (sent.code !== 0) {
        throw new Error(`trackbeacon-send ${args.join(" ")} failed with ${sent.code}: ${sent.stderr}`);
    }
}

// Starts TrackBeacon.exe and waits until a sender finds its window (the probe
// is a text without the announcement tag, which TrackBeacon ignores).
export async function startTrackBeacon() {
    const program = startChild("TrackBeacon.exe", kWine, [join(binFolder(), "TrackBeacon.exe")]);
    await program.spawned;
    const deadline = Date.now() + kPatienceMs;
    for (;;) {
        if ((await sendRaw("--raw", "")).code === 0) {
            return program;
        }
        if (!program.running()) {
            throw new Error(`TrackBeacon.exe ended at start (code ${program.child.exitCode})`);
        }
        if (Date.now() >= deadline) {
            await program.stop("SIGKILL");
            throw new Error(`TrackBeacon.exe showed no window within ${kPatienceMs} ms`);
        }
        await new Promise((resolve) => setTimeout(resolve, kPollMs));
    }
}

// Starts trackbeacon-status --serve on `port` (0: any free one), with `more`
// arguments after it, and reads the URL it serves. A port just given up may
// still be held for a moment: a start that finds it in use is tried again
// until the patience runs out.
export async function startServer(port = 0, more = []) {
    const deadline = Date.now() + kPatienceMs;
    for (;;) {
        const args = [kServeRun, binFolder(), "--port", String(port), ...more];
        const server = startChild(`the status server (${kServeHost})`, kPython, args, { stdin: "pipe" });
        await server.spawned;
        try {
            const [url] = await waitForOutput(server, kUrlPattern, kPatienceMs);
            return { ...server, url, port: Number(new URL(url).port), stop: server.stop.bind(server) };
        } catch (error) {
            await server.stop();
            const portInUse = server.child.exitCode === kExitPortInUse;
            if (!portInUse || Date.now() >= deadline) {
                throw error;
            }
        }
        await new Promise((resolve) => setTimeout(resolve, kPollMs));
    }
}

// A Linux path as Wine's drive Z: names it.
export function windowsPath(path) {
    return "Z:" + path.replaceAll("/", "\\");
}
