// The status server's routes, as one table: what each path answers.
#pragma once

#include "server_state.h"
#include "status_format.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <optional>

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

struct RouteAnswer {
    HttpResponse response;
    // Set when the connection turns into an event stream: the response is then
    // only its header, and the stream sends events with this template.
    std::optional<LineTemplate> streamTemplate;
};

RouteAnswer AnswerRequest(const ServerState& state, const HttpRequest& request);

// A plain-text answer that ends the connection (refusals and errors).
HttpResponse ClosingAnswer(boost::beast::http::status status, std::string text, unsigned version);
HttpResponse BusyAnswer(unsigned version);
