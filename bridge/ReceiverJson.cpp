/*
 * Builds the JSON that describes receivers, reading the mirror's records and keeping no state of
 * its own. SummaryJson is the common base: the detail and the receiver list embed it, and the
 * mirror compares its result to decide whether a summary needs pushing. A field added there
 * therefore also becomes a reason to push, unless the mirror erases it first as it does the
 * levels.
 */
#include "ReceiverJson.h"

#include <ctime>

#include "eq/StateJson.h"
#include "link/Replies.h"

namespace km730s::bridge {
namespace {

template <typename Array>
Json Pair(const Array& values) {
  return Json::array({values[0], values[1]});
}

// Uses UTC to match the Z suffix and drops fractions of a second. gmtime_r fills the local struct
// instead of a shared static one.
std::string Iso8601(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

const char* PresenceName(SessionState presence) {
  switch (presence) {
    case SessionState::kOnline:
      return "online";
    case SessionState::kConnecting:
      return "connecting";
    case SessionState::kOffline:
      return "offline";
  }
  // Reached only by a value outside the enum. With no default in the switch, compilers can warn
  // when a state is added.
  return "offline";
}

Json SummaryJson(const ReceiverRecord& r) {
  const LinkState& link = r.state.link;
  return Json{
      {"id", r.id},
      {"address", r.endpoint.AddressText()},
      {"port", r.endpoint.port},
      {"name", r.name},
      {"model", r.model},
      {"online", r.Online()},
      {"state", PresenceName(r.presence)},
      {"offlineSince", r.offlineSince ? Json(Iso8601(*r.offlineSince)) : Json(nullptr)},
      {"readBack", r.ReadBackComplete()},
      {"level", Pair(link.level)},
      {"segments", Json::array({LevelToSegments(link.level[0]), LevelToSegments(link.level[1])})},
      {"reportedPreset", Pair(link.reportedPreset)},
      {"feedback", Pair(link.feedback)},
      {"gain", Pair(link.gain)},
      {"channelSelection", r.state.channelSelection},
  };
}

Json DetailJson(const ReceiverRecord& r) {
  // The one writer of the state object, so this is exactly what status --json prints.
  return Json{{"id", r.id},
              {"online", r.Online()},
              {"summary", SummaryJson(r)},
              {"state", StateJsonValue(r.state, StateJsonOptions{.channelSelection = true})}};
}

Json ReceiversJson(const ReceiverMirror& mirror) {
  Json list = Json::array();
  for (const auto& r : mirror.Receivers()) list.push_back(SummaryJson(*r));
  return list;
}

// Carries just the levels, because a change in them alone does not trigger a summary.
Json LevelMessage(const ReceiverRecord& r) {
  const LinkState& link = r.state.link;
  return Json{{"type", "level"},
              {"id", r.id},
              {"level", Pair(link.level)},
              {"segments", Json::array({LevelToSegments(link.level[0]), LevelToSegments(link.level[1])})}};
}

// The summary is passed in so that the one the mirror has already built is sent, rather than built
// again.
Json SummaryMessage(const ReceiverRecord& r, const Json& summary) {
  return Json{{"type", "summary"}, {"id", r.id}, {"summary", summary}};
}

Json PresenceMessage(const ReceiverRecord& r) {
  return Json{{"type", "online"}, {"id", r.id}, {"online", r.Online()}, {"state", PresenceName(r.presence)}};
}

Json ReceiversMessage(const ReceiverMirror& mirror) {
  return Json{{"type", "receivers"}, {"receivers", ReceiversJson(mirror)}};
}

}  // namespace km730s::bridge
