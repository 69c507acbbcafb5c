// What a JSON-RPC peer such as Kodi sends over TCP: JSON objects one after
// another, with no delimiter but their own braces. This cuts the byte stream
// into whole objects without reading their contents, so that no object
// longer or deeper than its bounds is ever held. Free of the platform.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class JsonObjectStream {
public:
    JsonObjectStream(std::size_t maxObjectBytes, std::size_t maxDepth)
        : maxObjectBytes_(maxObjectBytes), maxDepth_(maxDepth)
    {
    }

    // Appends every object that the bytes complete to `objects`, in order.
    // Bytes between objects that cannot begin one are passed over. False
    // once an object has outgrown a bound: the stream is then past saving,
    // and every later call is false too, with nothing appended.
    bool Feed(std::string_view bytes, std::vector<std::string>& objects);

private:
    bool Break();

    const std::size_t maxObjectBytes_;
    const std::size_t maxDepth_;
    std::string current_;  // the object begun and not yet ended
    std::size_t depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    bool broken_ = false;
};
