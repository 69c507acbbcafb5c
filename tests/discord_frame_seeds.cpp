// Writes what a Discord client's pipe may carry from the server, as the
// frame fuzzer's seed corpus: discord_frame_seeds DIRECTORY. Each seed's
// first byte chooses the fuzzer's pieces.
#include "ipc_frame.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// DIRECTORY must already exist, as an ofstream creates files but no directories. A wrong argument
// count ends with 2, before anything is written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: discord_frame_seeds DIRECTORY\n");
        return 2;
    }
    const std::string ready =
        EncodeFrame(IpcOpcode::Frame, R"({"cmd":"DISPATCH","data":{"v":1,"config":{"cdn_host":"cdn.example"},)"
                                      R"("user":{"id":"1","username":"someone"}},"evt":"READY","nonce":null})");
    const std::string answer =
        EncodeFrame(IpcOpcode::Frame, R"({"cmd":"SET_ACTIVITY","data":{"type":2,"details":"Song"},"evt":null,"nonce":"1"})");
    const std::string error = EncodeFrame(
        IpcOpcode::Frame, R"({"cmd":"SET_ACTIVITY","data":{"code":4000,"message":"child \"state\" fails"},"evt":"ERROR","nonce":"2"})");
    const std::string refused = EncodeFrame(IpcOpcode::Close, R"({"code":4000,"message":"Invalid Client ID"})");
    const std::string ping = EncodeFrame(IpcOpcode::Ping, R"({"probe":7})");
    // The explicit length of 8 keeps the zero bytes; taken as a plain C string, the text would end
    // after its first byte.
    const std::string huge = std::string("\x01\0\0\0\xFF\xFF\xFF\xFF", 8);
    const std::vector<std::string> streams = {
        ready,
        ready + answer,
        ready + ping + answer + error,
        refused,
        ready + answer.substr(0, answer.size() / 2),
        ready + huge,
        std::string("\x2a\0\0\0", 4) + "garbage",
        EncodeFrame(IpcOpcode::Frame, "not JSON"),
        EncodeFrame(IpcOpcode::Frame, std::string(200, '[')),
    };
    int seedCount = 0;
    for (const std::string& stream : streams) {
        // Each stream is written once per piece seed. In the fuzzer's Pieces, 0x01 gives a first
        // piece of 7 bytes, one short of the eight in huge, and 0x5a one of 63, so early cuts fall
        // in different places.
        for (const char pieces : {'\x01', '\x5a'}) {
            // The temporary stream closes at the end of the statement, so each file is complete
            // before the next begins. Binary mode keeps line-feed bytes as they are. Nine streams
            // with two seeds each give seed-0 to seed-17.
            std::ofstream(std::string(argv[1]) + "/seed-" + std::to_string(seedCount++), std::ios::binary)
                << pieces << stream;
        }
    }
    std::printf("%d seeds\n", seedCount);
    return 0;
}
