/*
 * Turns one HTTP request into one response for the receiver API and the dashboard files. Handle()
 * applies the access checks, then picks a route by path: the receiver list, a single receiver, or
 * a web asset. Routes that read state answer before returning; commands go to the mirror's
 * Execute() and are answered from its callback, when the request may be gone. For that reason they
 * keep a HeadOf() copy, which is enough for Make() to repeat the protocol version and keep-alive
 * choice.
 */
#include "ApiRouter.h"

#include "ActionJson.h"
#include "ReceiverJson.h"
#include "WebAssets.h"

namespace km730s::bridge {
namespace {

constexpr std::string_view kReceiversPath = "/api/receivers";

// The body must be in place before prepare_payload(), which derives Content-Length from it, and
// the version before keep_alive(), which words the Connection header to suit it.
Response Make(const Request& request, http::status status, std::string_view type, std::string body) {
  Response response{status, request.version()};
  response.set(http::field::server, "km730s-bridge");
  response.set(http::field::content_type, type);
  response.set(http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
  response.keep_alive(request.keep_alive());
  response.body() = std::move(body);
  response.prepare_payload();
  return response;
}

Response Error(const Request& request, int status, const std::string& why) {
  return JsonResponse(request, status, Json{{"error", why}});
}

// Drops parameters and the blanks before them: "application/json ; charset=utf-8" gives
// "application/json". The result is a view into the argument.
std::string_view MediaType(std::string_view contentType) {
  std::string_view type = contentType.substr(0, contentType.find(';'));
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  return type;
}

// "/api/receivers/ID/ACTION" as {ID, ACTION}; the action may be empty.
std::pair<std::string_view, std::string_view> SplitReceiverPath(std::string_view rest) {
  // Only the first slash splits: "a/gain" gives {"a", "gain"}, while "a" and "a/" both give an
  // empty action.
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return {rest, {}};
  return {rest.substr(0, slash), rest.substr(slash + 1)};
}

}  // namespace

Request HeadOf(const Request& request) {
  Request head;
  head.base() = request.base();
  return head;
}

Response JsonResponse(const Request& request, int status, const Json& body) {
  return Make(request, static_cast<http::status>(status), "application/json; charset=utf-8", DumpJson(body));
}

std::optional<Response> ApiRouter::Refusal(const Request& request, bool changing) const {
  if (!policy_.HostAllowed(request[http::field::host])) return Error(request, 403, "host not allowed");
  // Reads stop after the host check. The WebSocket upgrade also passes false and adds its own
  // origin check.
  if (!changing) return std::nullopt;
  if (!policy_.AuthorizationAllows(request[http::field::authorization]))
    return Error(request, 401, "a valid token is required");
  if (!AccessPolicy::SameOrigin(request[http::field::origin], request[http::field::host]))
    return Error(request, 403, "cross-origin requests may not change anything");
  return std::nullopt;
}

void ApiRouter::Handle(const Request& request, Respond respond) {
  const std::string_view target = request.target();
  const std::string_view path = target.substr(0, target.find('?'));
  // Any method except GET and HEAD counts as changing, so OPTIONS or an unknown verb also needs
  // the token.
  const bool changing = request.method() != http::verb::get && request.method() != http::verb::head;
  if (auto refusal = Refusal(request, changing)) return respond(std::move(*refusal));

  if (path == kReceiversPath || path == std::string(kReceiversPath) + "/") {
    if (changing) return respond(Error(request, 405, "method not allowed"));
    return respond(JsonResponse(request, 200, ReceiversJson(mirror_)));
  }
  // The slash is part of the comparison, so "/api/receiversX" falls through to the assets.
  if (path.substr(0, kReceiversPath.size() + 1) == std::string(kReceiversPath) + "/") {
    const auto [id, action] = SplitReceiverPath(path.substr(kReceiversPath.size() + 1));
    return HandleReceiver(request, id, action, std::move(respond));
  }
  if (!changing) {
    if (const auto asset = FindWebAsset(path))
      return respond(Make(request, http::status::ok, asset->contentType, std::string(asset->bytes)));
  }
  respond(Error(request, 404, "not found"));
}

// `id` and `action` are views into the request's target and hold only as long as the request does.
void ApiRouter::HandleReceiver(const Request& request, std::string_view id, std::string_view action, Respond respond) {
  ReceiverRecord* record = mirror_.Find(id);
  if (!record) return respond(Error(request, 404, "unknown receiver"));
  if (action.empty()) {
    if (request.method() != http::verb::get) return respond(Error(request, 405, "method not allowed"));
    return respond(JsonResponse(request, 200, DetailJson(*record)));
  }
  if (action == "dat") return HandleDat(request, id, std::move(respond));
  if (!IsJsonAction(action)) return respond(Error(request, 404, "not found"));
  if (request.method() != http::verb::post) return respond(Error(request, 405, "method not allowed"));
  if (MediaType(request[http::field::content_type]) != "application/json")
    return respond(Error(request, 415, "the body must be application/json"));
  // With exceptions off, malformed text yields a discarded value instead of a throw, and the next
  // line turns that into a 400.
  const Json body = Json::parse(request.body(), nullptr, false);
  if (body.is_discarded()) return respond(Error(request, 400, "the body is not JSON"));
  std::string error;
  const auto parsed = ActionFromJson(action, body, error);
  if (!parsed) return respond(Error(request, 400, error));
  // The callback may run after the caller's request is destroyed, so it owns a bodiless copy and
  // the responder.
  const Request copy = HeadOf(request);
  mirror_.Execute(id, *parsed, [copy, respond = std::move(respond)](Outcome outcome) {
    respond(JsonResponse(copy, outcome.status, outcome.body));
  });
}

void ApiRouter::HandleDat(const Request& request, std::string_view id, Respond respond) {
  if (request.method() == http::verb::get) {
    const auto image = mirror_.Image(id);
    if (!image) return respond(Error(request, 404, "unknown receiver"));
    Response response =
        Make(request, http::status::ok, "application/octet-stream", std::string(image->begin(), image->end()));
    response.set(http::field::content_disposition, "attachment; filename=\"" + std::string(id) + ".dat\"");
    return respond(std::move(response));
  }
  if (request.method() != http::verb::put) return respond(Error(request, 405, "method not allowed"));
  if (MediaType(request[http::field::content_type]) != "application/octet-stream")
    return respond(Error(request, 415, "the body must be application/octet-stream"));
  LoadAction load;
  // The body is taken as raw bytes; the session's parser has already capped it at kBodyLimit, 16 *
  // 1024 = 16384 bytes.
  load.image.assign(request.body().begin(), request.body().end());
  const Request copy = HeadOf(request);
  mirror_.Execute(id, load, [copy, respond = std::move(respond)](Outcome outcome) {
    respond(JsonResponse(copy, outcome.status, outcome.body));
  });
}

}  // namespace km730s::bridge
