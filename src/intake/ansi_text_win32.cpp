#include "ansi_text.h"

#include <windows.h>

#include <climits>

namespace {

// MultiByteToWideChar takes an int byte count, so longer text goes in pieces.
constexpr std::size_t kMaxPieceBytes = std::size_t{1} << 30;

// The number of bytes from the start of a piece that end on a character
// boundary of the active code page, at most maxBytes. Only double-byte code
// pages need the walk; there a lead byte can only be told from a trail byte
// by reading from a known boundary.
std::size_t WholeCharacterBytes(const char* bytes, std::size_t maxBytes)
{
    CPINFO info{};
    if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize < 2) {
        return maxBytes;
    }
    std::size_t byteIndex = 0;
    while (byteIndex < maxBytes) {
        const std::size_t charBytes = IsDBCSLeadByte(static_cast<BYTE>(bytes[byteIndex])) ? 2 : 1;
        if (byteIndex + charBytes > maxBytes) {
            break;
        }
        byteIndex += charBytes;
    }
    return byteIndex == 0 ? maxBytes : byteIndex;
}

}  // namespace

std::wstring WidenAnsi(const char* bytes, std::size_t byteCount)
{
    // No ANSI code page turns one byte into more than one UTF-16 unit, so
    // byteCount units always suffice; the string is shortened afterwards.
    std::wstring wide;
    wide.resize_and_overwrite(byteCount, [bytes, byteCount](wchar_t* units, std::size_t) {
        std::size_t byteIndex = 0;
        std::size_t unitCount = 0;
        while (byteIndex < byteCount) {
            std::size_t pieceBytes = byteCount - byteIndex;
            if (pieceBytes > kMaxPieceBytes) {
                pieceBytes = WholeCharacterBytes(bytes + byteIndex, kMaxPieceBytes);
            }
            const int pieceUnits = MultiByteToWideChar(CP_ACP, 0, bytes + byteIndex,
                                                       static_cast<int>(pieceBytes), units + unitCount,
                                                       static_cast<int>(pieceBytes));
            unitCount += static_cast<std::size_t>(pieceUnits > 0 ? pieceUnits : 0);
            byteIndex += pieceBytes;
        }
        return unitCount;
    });
    return wide;
}
