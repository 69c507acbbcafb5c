// Writes the parser table's payloads, in every form the tests send them, as
// the fuzzer's seed corpus: parser_seeds DIRECTORY.
#include "parser_cases.h"
#include "support/payload.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: parser_seeds DIRECTORY\n");
        return 2;
    }
    int seedCount = 0;
    const auto write = [&](const std::string& bytes) {
        std::ofstream(std::string(argv[1]) + "/seed-" + std::to_string(seedCount++), std::ios::binary) << bytes;
    };
    for (const auto& row : parser_cases::kTextCases) {
        if (row.forms == parser_cases::Forms::Both) {
            write(payload::EightBit(row.text));
        }
        write(payload::Utf16(row.text));
    }
    for (const auto& row : parser_cases::kByteCases) {
        write(std::string(row.bytes));
    }
    std::printf("%d seeds\n", seedCount);
    return 0;
}
