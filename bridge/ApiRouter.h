#pragma once
// The HTTP API and the dashboard files: one request in, one response out
// (later, for commands that wait for the receiver's acknowledgement).
#include <boost/beast/http.hpp>
#include <functional>

#include "AccessPolicy.h"
#include "ReceiverMirror.h"

namespace km730s::bridge {

namespace http = boost::beast::http;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;
using Respond = std::function<void(Response)>;

// Bodies larger than this are refused with 413 before they are read whole.
constexpr std::size_t kBodyLimit = 16 * 1024;

Response JsonResponse(const Request& request, int status, const Json& body);
// The request without its body, for answers given later.
Request HeadOf(const Request& request);

class ApiRouter {
 public:
  ApiRouter(ReceiverMirror& mirror, const AccessPolicy& policy) : mirror_(mirror), policy_(policy) {}

  void Handle(const Request& request, Respond respond);
  // The checks a request must pass before anything reads it: host, and for
  // changing requests token and origin. An error response, or nothing.
  std::optional<Response> Refusal(const Request& request, bool changing) const;

 private:
  void HandleReceiver(const Request& request, std::string_view id, std::string_view action, Respond respond);
  void HandleDat(const Request& request, std::string_view id, Respond respond);

  ReceiverMirror& mirror_;
  const AccessPolicy& policy_;
};

}  // namespace km730s::bridge
