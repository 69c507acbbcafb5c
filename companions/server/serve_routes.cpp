/*
 * Turns a parsed request into an answer: the host is checked, then the path is looked up in a
 * table, then the method, and the route's handler gets the query. An answer is either a finished
 * response, the header of an event stream with its line template, or a pair of functions that
 * first read the tracklist and then build the response. Handlers only read the server state and
 * report bad queries as plain text with status 400.
 */
#include "serve_routes.h"

#include "overlay_page.h"
#include "request_target.h"
#include "serve_limits.h"
#include "served_cover.h"
#include "served_text.h"
#include "tracklist_queries.h"
#include "tracklist_view.h"

#include <boost/beast/http/field.hpp>

#include <string>
#include <string_view>

namespace http = boost::beast::http;

namespace {

constexpr std::string_view kHtmlType = "text/html; charset=utf-8";
constexpr std::string_view kJsonType = "application/json; charset=utf-8";
constexpr std::string_view kTextType = "text/plain; charset=utf-8";
constexpr std::string_view kEventStreamType = "text/event-stream";
constexpr std::string_view kPngType = "image/png";
constexpr std::string_view kAllowedMethods = "GET, HEAD";
constexpr std::string_view kNoStore = "no-store";
// The cover may be kept, but is asked after each time: its address stays
// the same for an image source that names no version.
constexpr std::string_view kRevalidate = "no-cache";
// Browsers take each answer as the type it names, never as a guess.
constexpr std::string_view kContentTypeOptions = "X-Content-Type-Options";
constexpr std::string_view kNoSniff = "nosniff";

// Builds a complete answer with its length. Nothing may be cached unless the caller sets another
// Cache-Control afterwards, as the cover route does.
HttpResponse Response(http::status status, std::string_view contentType, std::string body, const HttpRequest& request)
{
    HttpResponse response{status, request.version()};
    response.set(http::field::content_type, contentType);
    response.set(http::field::cache_control, kNoStore);
    response.set(kContentTypeOptions, kNoSniff);
    response.keep_alive(request.keep_alive());
    response.body() = std::move(body);
    response.prepare_payload();
    if (request.method() == http::verb::head) {
        // The headers of the GET, without its body.
        const auto byteCount = response.body().size();
        // The size is taken before the body is cleared and then set again: a page of 500 bytes
        // answers HEAD with Content-Length 500 and no body.
        response.body().clear();
        response.content_length(byteCount);
    }
    return response;
}

// The line break is added here, so callers pass their text without one.
RouteAnswer TextAnswer(http::status status, std::string text, const HttpRequest& request)
{
    return {Response(status, kTextType, std::move(text) + "\n", request), std::nullopt, std::nullopt};
}

// Marks an answer that is not ready yet: the response is left empty, and reading.answer makes the
// real one later.
RouteAnswer ReadFirst(TracklistReading reading)
{
    return {HttpResponse{}, std::nullopt, std::move(reading)};
}

RouteAnswer Page(const ServerState&, const HttpRequest& request, std::string_view query)
{
    // The page reads its own view from its address; a view it does not have
    // is said here, where the one who set up the address can see it.
    const PageView view = PageViewOfQuery(query);
    // The parsed view serves only for this check; the page sent is the same for every valid query.
    if (!view.problem.empty()) {
        return TextAnswer(http::status::bad_request, view.problem, request);
    }
    return {Response(http::status::ok, kHtmlType, std::string(OverlayPage()), request), std::nullopt, std::nullopt};
}

RouteAnswer Json(const ServerState& state, const HttpRequest& request, std::string_view)
{
    return {Response(http::status::ok, kJsonType, StatusJson(*state.report), request), std::nullopt, std::nullopt};
}

RouteAnswer Line(const ServerState& state, const HttpRequest& request, std::string_view query)
{
    // The template is checked before use, so a bad one gives 400 and its reason instead of a line.
    RequestedTemplate requested = TemplateOfQuery(query);
    if (!requested.problem.empty()) {
        return TextAnswer(http::status::bad_request, requested.problem, request);
    }
    return {Response(http::status::ok, kTextType, StatusLine(*state.report, requested.lineTemplate), request),
            std::nullopt, std::nullopt};
}

// The checks run from the request to the load: a bad template gives 400 even when all streams are
// taken, and HEAD opens no stream and so is not held to the limit.
RouteAnswer Events(const ServerState& state, const HttpRequest& request, std::string_view query)
{
    RequestedTemplate requested = TemplateOfQuery(query);
    if (!requested.problem.empty()) {
        return TextAnswer(http::status::bad_request, requested.problem, request);
    }
    if (request.method() == http::verb::head) {
        HttpResponse response = Response(http::status::ok, kEventStreamType, {}, request);
        // Response set a length of 0 for the empty body. A stream's GET names no length, so HEAD
        // must not either.
        response.erase(http::field::content_length);
        return {std::move(response), std::nullopt, std::nullopt};
    }
    // With 96 streams open the next one is refused with 503 and a Retry-After.
    if (state.StreamCount() >= kMaxEventStreamCount) {
        return {BusyAnswer(request.version()), std::nullopt, std::nullopt};
    }
    // The stream has no length: it ends when the connection does.
    HttpResponse response{http::status::ok, request.version()};
    // The header is put together by hand because Response would call prepare_payload and announce
    // a length of 0, which ends the answer before the first event.
    response.set(http::field::content_type, kEventStreamType);
    response.set(http::field::cache_control, kNoStore);
    response.set(kContentTypeOptions, kNoSniff);
    response.keep_alive(false);
    // The template that is set here is what tells the caller to keep the connection and send
    // events on it.
    return {std::move(response), std::move(requested.lineTemplate), std::nullopt};
}

// The picture the server loaded for the report's cover; the address's
// version is for caches alone, so any is taken.
RouteAnswer Cover(const ServerState& state, const HttpRequest& request, std::string_view)
{
    // state.cover must point to a ServedCover even when there is no picture; the missing picture
    // shows as a null png, whose problem becomes the text of the 404.
    const ServedCover& cover = *state.cover;
    if (!cover.png) {
        return TextAnswer(http::status::not_found, cover.problem, request);
    }
    const std::string etag = CoverEtag(cover);
    const auto noneMatch = request.find(http::field::if_none_match);
    // The client already holds this picture, so it gets 304 without the bytes. The ETag and the
    // cache rule are sent again, so that the kept copy stays usable under the same terms.
    if (noneMatch != request.end() &&
        NoneMatchNames(std::string_view(noneMatch->value().data(), noneMatch->value().size()), etag)) {
        HttpResponse response{http::status::not_modified, request.version()};
        response.set(http::field::etag, etag);
        response.set(http::field::cache_control, kRevalidate);
        response.keep_alive(request.keep_alive());
        response.prepare_payload();
        return {std::move(response), std::nullopt, std::nullopt};
    }
    HttpResponse response = Response(http::status::ok, kPngType, *cover.png, request);
    response.set(http::field::etag, etag);
    // Replaces the no-store that Response set. With no-store the browser could not keep the
    // picture, and the ETag would never come back to be compared.
    response.set(http::field::cache_control, kRevalidate);
    return {std::move(response), std::nullopt, std::nullopt};
}

// Why the tracklist cannot be served now; empty when it can.
std::optional<RouteAnswer> TracklistUnavailable(const ServerState& state, const TracklistRead* read,
                                                const HttpRequest& request)
{
    if (state.tracklist == nullptr) {
        return TextAnswer(http::status::not_found,
                          "this server keeps no tracklist; start it with --history FILE (trackbeacon-status) "
                          "or from the tray",
                          request);
    }
    // A foreign file is reported before a read error, since its message says more than an error
    // number.
    if (read != nullptr && read->foreign) {
        return TextAnswer(http::status::service_unavailable,
                          "the tracklist's file does not begin with started,artist,title,album", request);
    }
    if (read != nullptr && read->error != ERROR_SUCCESS) {
        return TextAnswer(http::status::service_unavailable,
                          "the tracklist cannot be read now (error " + std::to_string(read->error) + ")", request);
    }
    return std::nullopt;
}

RouteAnswer History(const ServerState& state, const HttpRequest& request, std::string_view query)
{
    // Without a tracklist no read is asked for, and this answer comes before any complaint about
    // the query.
    if (auto unavailable = TracklistUnavailable(state, nullptr, request)) {
        return std::move(*unavailable);
    }
    const HistoryLimit limit = HistoryLimitOfQuery(query);
    RequestedTemplate requested = TemplateOfQuery(query);
    // When both parameters are wrong, the limit's problem is the one reported.
    const std::string& problem = !limit.problem.empty() ? limit.problem : requested.problem;
    if (!problem.empty()) {
        return TextAnswer(http::status::bad_request, problem, request);
    }
    // Both functions run after this handler has returned, so they own what they need: the count is
    // copied and the template moved in. State and request are handed to the second one anew, and
    // capturing references to them or to query here could leave them dangling.
    return ReadFirst({[count = limit.limit](TracklistView& tracklist) { return tracklist.Newest(count); },
                      [lineTemplate = std::move(requested.lineTemplate)](
                          const ServerState& readState, const HttpRequest& readRequest, const TracklistRead& read) {
                          if (auto unavailable = TracklistUnavailable(readState, &read, readRequest)) {
                              return std::move(*unavailable);
                          }
                          return RouteAnswer{Response(http::status::ok, kJsonType,
                                                      HistoryJson(read.lines, lineTemplate), readRequest),
                                             std::nullopt, std::nullopt};
                      }});
}

RouteAnswer Chapters(const ServerState& state, const HttpRequest& request, std::string_view query)
{
    if (auto unavailable = TracklistUnavailable(state, nullptr, request)) {
        return std::move(*unavailable);
    }
    // The server's start time is passed along for the query's reading of since; since.serverStart
    // later tells whether the start was what was meant.
    const ChapterSince since = ChapterSinceOfQuery(query, state.startedAt);
    RequestedTemplate requested = TemplateOfQuery(query);
    const std::string& problem = !since.problem.empty() ? since.problem : requested.problem;
    if (!problem.empty()) {
        return TextAnswer(http::status::bad_request, problem, request);
    }
    // As in History, the captures are copies because the functions outlive this call. The read
    // stops at kMaxChapterCount tracks and reports through read.more that there were others.
    return ReadFirst(
        {[from = since.since](TracklistView& tracklist) { return tracklist.Since(from, kMaxChapterCount); },
         [since, lineTemplate = std::move(requested.lineTemplate)](
             const ServerState& readState, const HttpRequest& readRequest, const TracklistRead& read) {
             if (auto unavailable = TracklistUnavailable(readState, &read, readRequest)) {
                 return std::move(*unavailable);
             }
             // A cut list would look complete to its reader, so too many tracks are an error
             // instead: with 1001 tracks since then the answer is 400, with 1000 it is the list.
             if (read.more) {
                 return TextAnswer(http::status::bad_request,
                                   "more than " + std::to_string(kMaxChapterCount) +
                                       " tracks since then; ask for a later since",
                                   readRequest);
             }
             // A file tells when tracks began, not when they stopped: the one
             // before since is taken as still playing then, unless since is
             // the server's start and nothing played at it.
             const bool carryOver = !since.serverStart || readState.playingAtStart.value_or(true);
             return RouteAnswer{Response(http::status::ok, kTextType,
                                         ChapterBody(read.lines, since.since, carryOver, lineTemplate), readRequest),
                                std::nullopt, std::nullopt};
         }});
}

using RouteHandler = RouteAnswer (*)(const ServerState&, const HttpRequest&, std::string_view query);

// One row of the table. The handler is a plain function pointer, so whatever a route needs must
// come through its three parameters.
struct Route {
    std::string_view path;
    RouteHandler handler;
};

// Paths are compared whole and case counts: "/status.json/" finds no row and ends as 404. A new
// route needs only a handler of this signature and a row here.
constexpr Route kRoutes[] = {
    {"/", Page},
    {"/status.json", Json},
    {"/status.txt", Line},
    {"/events", Events},
    {kCoverRoutePath, Cover},
    {"/history.json", History},
    {"/tracklist.txt", Chapters},
};

}  // namespace

// Takes the HTTP version instead of a request, so it can be built when no request is at hand. It
// leaves the connection marked for closing whatever the client asked for.
HttpResponse ClosingAnswer(http::status status, std::string text, unsigned version)
{
    HttpResponse response{status, version};
    response.set(http::field::content_type, kTextType);
    response.set(http::field::cache_control, kNoStore);
    response.keep_alive(false);
    response.body() = std::move(text) + "\n";
    response.prepare_payload();
    return response;
}

// Used for a full set of event streams too, so the same text and waiting time go out for both
// kinds of load.
HttpResponse BusyAnswer(unsigned version)
{
    HttpResponse response = ClosingAnswer(http::status::service_unavailable, "too many connections; try again later", version);
    response.set(http::field::retry_after, std::to_string(kRetryAfterSeconds));
    return response;
}

RouteAnswer AnswerRequest(const ServerState& state, const HttpRequest& request)
{
    // The Host comes first: a page from elsewhere learns nothing, not even
    // which paths exist.
    const auto host = request.find(http::field::host);
    // A request without a Host header is refused like one with a foreign host. The answer closes
    // the connection.
    if (host == request.end() || !state.hosts->Allows(host->value())) {
        RouteAnswer answer{ClosingAnswer(http::status::misdirected_request,
                                         "this server answers only for localhost, 127.0.0.1 and [::1] "
                                         "with its own port",
                                         request.version()),
                           std::nullopt, std::nullopt};
        return answer;
    }
    // The path and query are views into the request, which therefore has to stay alive and
    // unchanged while the handler runs.
    const RequestTarget target = SplitTarget(request.target());
    for (const Route& route : kRoutes) {
        if (route.path != target.path) {
            continue;
        }
        // The method is looked at only once the path is known: POST to "/events" gets 405 with the
        // Allow header, POST to an unknown path gets 404.
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            RouteAnswer answer = TextAnswer(http::status::method_not_allowed, "only GET and HEAD", request);
            answer.response.set(http::field::allow, kAllowedMethods);
            return answer;
        }
        return route.handler(state, request, target.query);
    }
    return TextAnswer(http::status::not_found, "not found", request);
}
