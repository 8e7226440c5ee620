#pragma once
// Who may change what: the token (read from a file), the same-origin rule for
// browsers, and the networks OSC control is taken from.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BridgeOptions.h"

namespace km730s::bridge {

// The first line of the file without surrounding white space; nothing (and the
// reason, which never holds the token) when it cannot be read or is empty.
std::optional<std::string> ReadTokenFile(const std::string& path, std::string& error);

class AccessPolicy {
 public:
  AccessPolicy() = default;
  AccessPolicy(std::optional<std::string> token, std::vector<Network> oscAllow)
      : token_(std::move(token)), oscAllow_(std::move(oscAllow)) {}

  bool HasToken() const { return token_.has_value(); }
  // Compares in constant time, so the answer time tells nothing about the token.
  bool TokenMatches(std::string_view presented) const;
  // An "Authorization: Bearer TOKEN" header value; true when no token is set.
  bool AuthorizationAllows(std::string_view header) const;
  // Without a token the bridge answers only requests to an address or
  // "localhost", so a page whose name is made to resolve to this computer
  // cannot reach the API as its own origin.
  bool HostAllowed(std::string_view host) const;
  // No Origin (a script, curl) or the page's own origin "http://HOST".
  static bool SameOrigin(std::string_view origin, std::string_view host);
  bool OscSenderAllowed(const Ipv4& sender) const;

 private:
  std::optional<std::string> token_;
  std::vector<Network> oscAllow_{Network{{127, 0, 0, 0}, 8}};
};

}  // namespace km730s::bridge
