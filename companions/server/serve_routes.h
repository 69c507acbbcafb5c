// The status server's routes, as one table: what each path answers.
#pragma once

#include "server_state.h"
#include "status_format.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <functional>
#include <optional>

class TracklistView;
struct TracklistRead;

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

struct RouteAnswer;

// An answer that needs the tracklist read. read runs on the server's
// reading thread, never on its own: a read may wait for the file's lock
// (another keeper's round) or for the disk. answer then makes the answer of
// what was read, on the server's thread, for the same request.
struct TracklistReading {
    std::function<TracklistRead(TracklistView&)> read;
    std::function<RouteAnswer(const ServerState&, const HttpRequest&, const TracklistRead&)> answer;
};

struct RouteAnswer {
    HttpResponse response;
    // Set when the connection turns into an event stream: the response is then
    // only its header, and the stream sends events with this template.
    std::optional<LineTemplate> streamTemplate;
    // Set when the answer waits for a read of the tracklist; the response is
    // then empty.
    std::optional<TracklistReading> reading;
};

RouteAnswer AnswerRequest(const ServerState& state, const HttpRequest& request);

// A plain-text answer that ends the connection (refusals and errors).
HttpResponse ClosingAnswer(boost::beast::http::status status, std::string text, unsigned version);
HttpResponse BusyAnswer(unsigned version);
