// Event streams held open by the test itself, up to the server's limit.
import { request } from "node:http";

const kMostStreams = 1024;
const kAnswerTimeoutMs = 10000;

// Opens one GET of `url` and resolves with its status once the head arrives;
// the response stays open.
function openStream(url) {
    return new Promise((resolve, reject) => {
        const asked = request(url, { agent: false, timeout: kAnswerTimeoutMs }, (response) => {
            response.resume();
            resolve({ status: response.statusCode, close: () => asked.destroy() });
        });
        asked.on("timeout", () => asked.destroy(new Error(`no answer from ${url} within ${kAnswerTimeoutMs} ms`)));
        asked.on("error", reject);
        asked.end();
    });
}

// Opens streams of `url` until the server refuses them (503) for
// kFullForMs on end: the server is then full. A refusal alone is not proof:
// a page that a test has just closed may hold a stream of the server's for a
// moment more, until the server sees its end. `release()` closes every one.
const kFullForMs = 2000;
const kRetryMs = 200;

export async function fillEventStreams(url) {
    const open = [];
    const release = () => open.splice(0).forEach((stream) => stream.close());
    try {
        let refusedSince = null;
        for (let count = 0; count < kMostStreams; ++count) {
            const stream = await openStream(url);
            if (stream.status === 503) {
                stream.close();
                refusedSince ??= Date.now();
                if (Date.now() - refusedSince >= kFullForMs) {
                    return { heldCount: open.length, release };
                }
                await new Promise((resolve) => setTimeout(resolve, kRetryMs));
                continue;
            }
            open.push(stream);
            refusedSince = null;
            if (stream.status !== 200) {
                throw new Error(`stream ${count} of ${url} was answered ${stream.status}`);
            }
        }
        throw new Error(`the server took ${kMostStreams} streams of ${url} and refused none`);
    } catch (error) {
        release();
        throw error;
    }
}
