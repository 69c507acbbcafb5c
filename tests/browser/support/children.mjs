// Child processes of a test: started with their output captured, waited for
// with a bound, and stopped by their own PID.
import { spawn } from "node:child_process";

const kExitPollMs = 50;
const kTermPatienceMs = 5000;

// True while a process of that PID exists.
export function isAlive(pid) {
    try {
        process.kill(pid, 0);
        return true;
    } catch {
        return false;
    }
}

// Waits until `pid` is gone or `timeoutMs` has passed; true when gone.
async function waitGone(child, timeoutMs) {
    const deadline = Date.now() + timeoutMs;
    while (child.exitCode === null && child.signalCode === null && isAlive(child.pid)) {
        if (Date.now() >= deadline) {
            return false;
        }
        await new Promise((resolve) => setTimeout(resolve, kExitPollMs));
    }
    return true;
}

// Starts `command`; its stdout and stderr are kept for failure messages.
export function startChild(name, command, args, { stdin = "ignore" } = {}) {
    const child = spawn(command, args, { stdio: [stdin, "pipe", "pipe"] });
    const output = { stdout: "", stderr: "" };
    child.stdout.setEncoding("utf8").on("data", (text) => (output.stdout += text));
    child.stderr.setEncoding("utf8").on("data", (text) => (output.stderr += text));
    const spawned = new Promise((resolve, reject) => {
        child.once("spawn", resolve);
        child.once("error", (error) => reject(new Error(`${name}: cannot start ${command}: ${error.message}`)));
    });
    return {
        name,
        child,
        output,
        spawned,
        get pid() {
            return child.pid;
        },
        running() {
            return child.exitCode === null && child.signalCode === null && isAlive(child.pid);
        },
        // Asks with `signal`, then ends it with SIGKILL if it is still there.
        async stop(signal = "SIGTERM") {
            if (child.pid === undefined || !this.running()) {
                return;
            }
            child.kill(signal);
            if (!(await waitGone(child, kTermPatienceMs))) {
                child.kill("SIGKILL");
                await waitGone(child, kTermPatienceMs);
            }
        },
    };
}

// The first match of `pattern` on the child's stdout, within `timeoutMs`.
export function waitForOutput(started, pattern, timeoutMs) {
    return new Promise((resolve, reject) => {
        const check = () => {
            const match = started.output.stdout.match(pattern);
            if (match) {
                finish();
                resolve(match);
            }
        };
        const onExit = () =>
            fail(`${started.name} ended (code ${started.child.exitCode}) before printing ${pattern}`);
        const timer = setTimeout(() => fail(`${started.name} printed no ${pattern} within ${timeoutMs} ms`), timeoutMs);
        const finish = () => {
            clearTimeout(timer);
            started.child.stdout.off("data", check);
            started.child.off("exit", onExit);
        };
        const fail = (message) => {
            finish();
            reject(new Error(`${message}\nstdout: ${started.output.stdout}\nstderr: ${started.output.stderr}`));
        };
        started.child.stdout.on("data", check);
        started.child.once("exit", onExit);
        check();
    });
}

// Runs `command` to its end within `timeoutMs`: its exit code and output.
export async function runChild(name, command, args, timeoutMs) {
    const started = startChild(name, command, args);
    await started.spawned;
    const exited = new Promise((resolve) => started.child.once("close", (code) => resolve(code)));
    const timer = new Promise((resolve) => setTimeout(() => resolve("timeout"), timeoutMs));
    const code = await Promise.race([exited, timer]);
    if (code === "timeout") {
        await started.stop("SIGKILL");
        throw new Error(`${name} did not end within ${timeoutMs} ms\nstdout: ${started.output.stdout}`);
    }
    return { code, stdout: started.output.stdout, stderr: started.output.stderr };
}
