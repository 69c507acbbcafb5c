// One of the soak test's senders: `soak_sender RECEIVER SEED COUNT` sends
// COUNT mixed announcements to the window whose handle is RECEIVER, then one
// final playing announcement that names its seed. Exit code 0 when every send
// was answered with 0; the failures are printed otherwise.
#include "payload_mix.h"
#include "soak_final.h"
#include "support/copy_data.h"
#include "support/exit_codes.h"

#include <cstdio>
#include <cwchar>

namespace {

constexpr int kMaxReported = 10;

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: soak_sender RECEIVER SEED COUNT\n");
        return static_cast<int>(exit_code::kSenderUsage);
    }
    const auto receiver = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoull(argv[1], nullptr, 10)));
    const auto seed = static_cast<unsigned>(std::wcstoul(argv[2], nullptr, 10));
    const long count = std::wcstol(argv[3], nullptr, 10);

    payload_mix::Random random(seed);
    int failures = 0;
    const auto sendOne = [&](long index, const std::string& bytes) {
        const auto result = copy_data::SendWithin(receiver, bytes);
        if (result == std::optional<LRESULT>(0)) {
            return;
        }
        if (++failures <= kMaxReported) {
            std::printf("sender %u, announcement %ld: %s (%s)\n", seed, index,
                        result ? "answered other than 0" : "no answer", payload_mix::Describe(bytes).c_str());
        }
    };
    for (long i = 0; i < count; ++i) {
        sendOne(i, payload_mix::Mixed(random));
    }
    sendOne(count, payload::Utf16(soak_final::Text(seed)));
    std::printf("sender %u: %ld announcements and the final one, %d failures\n", seed, count, failures);
    return static_cast<int>(failures == 0 ? exit_code::kAllAnswered : exit_code::kSomeUnanswered);
}
