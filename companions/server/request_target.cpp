/*
 * Cuts a request target into path and query, and looks up one query parameter by name. The split
 * hands back views into the caller's text, which must outlive them, while a found value is a
 * decoded copy. Pairs are cut at '&' and '=' before anything is decoded, so an escaped %26 stays
 * part of its value.
 */
#include "request_target.h"

#include "hex_digit.h"

namespace {

// none when an escape is broken.
std::optional<std::string> PercentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (c == '+') {
            decoded += ' ';
        } else if (c != '%') {
            decoded += c;
        } else {
            // An escape takes three characters. In "a%4" the '%' is at 1 and 3 - 1 = 2, so it is
            // refused before text[index + 2] is read past the end.
            if (text.size() - index < 3) {
                return std::nullopt;
            }
            const int high = HexValue(text[index + 1]);
            const int low = HexValue(text[index + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            // "%41" gives 4 * 16 + 1 = 65, 'A'. The loop's own step passes one character, so two
            // more are skipped here.
            decoded += static_cast<char>(high * 16 + low);
            index += 2;
        }
    }
    return decoded;
}

}  // namespace

RequestTarget SplitTarget(std::string_view target)
{
    const std::size_t mark = target.find('?');
    if (mark == std::string_view::npos) {
        return {target, {}};
    }
    return {target.substr(0, mark), target.substr(mark + 1)};
}

QueryValue FindQueryValue(std::string_view query, std::string_view name)
{
    QueryValue result;
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        const std::size_t equals = pair.find('=');
        // Without '=' the whole pair is the name: "limit" matches limit and yields an empty value,
        // not an absent one. Names are compared undecoded.
        if (pair.substr(0, equals) != name) {
            continue;
        }
        // The scan goes on after a match just to find a repeat. The first value is still set then,
        // so problem must be looked at first.
        if (result.value.has_value()) {
            result.problem = "the parameter " + std::string(name) + " is given twice";
            return result;
        }
        const std::string_view raw = equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1);
        result.value = PercentDecoded(raw);
        if (!result.value.has_value()) {
            result.problem = "the parameter " + std::string(name) + " holds a broken %-escape";
            return result;
        }
    }
    return result;
}
