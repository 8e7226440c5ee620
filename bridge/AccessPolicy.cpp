/*
 * Loads the bridge's token and answers yes or no to token, header, host, origin and OSC sender
 * checks. Whether a token is set steers most of them: without one, the token and Authorization
 * checks pass everything and HostAllowed starts to restrict names; with one, it is the reverse.
 * The origin and OSC checks do not look at the token.
 */
#include "AccessPolicy.h"

#include <fstream>

#include "link/Frame.h"

namespace km730s::bridge {
namespace {

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// "host:port" or "[v6]:port" without the port.
std::string_view HostName(std::string_view host) {
  // "[::1]:80" gives "[::1]". Without a closing bracket, npos + 1 wraps to 0 and the name is
  // empty.
  if (!host.empty() && host.front() == '[') return host.substr(0, host.find(']') + 1);
  return host.substr(0, host.find(':'));
}

}  // namespace

std::optional<std::string> ReadTokenFile(const std::string& path, std::string& error) {
  std::ifstream in(path);
  std::string line;
  // A file of no bytes fails here; one with a blank first line gets the "is empty" message below.
  if (!in || !std::getline(in, line)) {
    error = "cannot read the token file " + path;
    return std::nullopt;
  }
  const std::string token(Trim(line));
  if (token.empty()) {
    error = "the token file " + path + " is empty";
    return std::nullopt;
  }
  return token;
}

bool AccessPolicy::TokenMatches(std::string_view presented) const {
  if (!token_) return true;
  const std::string& token = *token_;
  // A length mismatch is recorded, not returned, so the loop still runs over the whole token.
  unsigned difference = presented.size() == token.size() ? 0 : 1;
  for (std::size_t i = 0; i < token.size(); ++i) {
    const char p = i < presented.size() ? presented[i] : '\0';
    difference |= static_cast<unsigned char>(p ^ token[i]);
  }
  return difference == 0;
}

bool AccessPolicy::AuthorizationAllows(std::string_view header) const {
  if (!token_) return true;
  constexpr std::string_view kBearer = "Bearer ";
  // Must come before the second substr, which throws when the header is shorter than the prefix.
  if (header.substr(0, kBearer.size()) != kBearer) return false;
  return TokenMatches(Trim(header.substr(kBearer.size())));
}

bool AccessPolicy::HostAllowed(std::string_view host) const {
  if (token_) return true;
  const std::string_view name = HostName(host);
  Ipv4 address;
  return name == "localhost" || ParseIpv4(name, address) || name == "[::1]";
}

bool AccessPolicy::SameOrigin(std::string_view origin, std::string_view host) {
  if (origin.empty()) return true;
  constexpr std::string_view kScheme = "http://";
  return origin.substr(0, kScheme.size()) == kScheme && !host.empty() && origin.substr(kScheme.size()) == host;
}

bool AccessPolicy::OscSenderAllowed(const Ipv4& sender) const {
  for (const Network& n : oscAllow_) {
    if (n.Contains(sender)) return true;
  }
  return false;
}

}  // namespace km730s::bridge
