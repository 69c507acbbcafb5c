/*
 * Cuts the stream into objects by counting brackets, one byte at a time. Depth, string and escape
 * state are members, so an object may be split anywhere between two calls of Feed, even after a
 * backslash, and goes on with the next.
 */
#include "json_object_stream.h"

namespace {

constexpr char kOpenObject = '{';
constexpr char kCloseObject = '}';
constexpr char kOpenArray = '[';
constexpr char kCloseArray = ']';
constexpr char kQuote = '"';
constexpr char kEscape = '\\';

}  // namespace

bool JsonObjectStream::Break()
{
    broken_ = true;
    current_.clear();
    current_.shrink_to_fit();
    return false;
}

bool JsonObjectStream::Feed(std::string_view bytes, std::vector<std::string>& objects)
{
    if (broken_) {
        return false;
    }
    for (const char byte : bytes) {
        if (depth_ == 0) {
            // Only an opening brace gets past depth 0, so the count below is never lowered from 0.
            if (byte != kOpenObject) {
                continue;  // whitespace between objects, or what no object begins with
            }
            current_.clear();
        }
        // Tested before the byte is added: an object of exactly maxObjectBytes_ still passes.
        // Objects completed earlier in the call stay in the list.
        if (current_.size() == maxObjectBytes_) {
            return Break();
        }
        current_ += byte;
        // Brackets inside a string must not count, and an escaped quote must not end it.
        if (inString_) {
            if (escaped_) {
                escaped_ = false;
            } else if (byte == kEscape) {
                escaped_ = true;
            } else if (byte == kQuote) {
                inString_ = false;
            }
            continue;
        }
        switch (byte) {
        case kQuote:
            inString_ = true;
            break;
        case kOpenObject:
        case kOpenArray:
            if (++depth_ > maxDepth_) {
                return Break();
            }
            break;
        case kCloseObject:
        case kCloseArray:
            // A bracket that closes the wrong kind is the parser's to refuse;
            // only the count decides where the object ends.
            if (--depth_ == 0) {
                objects.push_back(std::move(current_));
                // A moved-from string has no promised content, so it is emptied explicitly.
                current_.clear();
            }
            break;
        default:
            break;
        }
    }
    return true;
}
