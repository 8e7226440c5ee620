#pragma once
// The JSON shapes of the API: a receiver's summary, its detail, the messages
// the WebSocket pushes.
#include "ReceiverMirror.h"

namespace km730s::bridge {

const char* PresenceName(SessionState presence);

// id, address, port, name, model, online, state, level, segments,
// reportedPreset, feedback, gain, channelSelection (+ offlineSince, readBack).
Json SummaryJson(const ReceiverRecord& r);
// {"id", "online", "summary", "state": the object status --json prints}.
Json DetailJson(const ReceiverRecord& r);
Json ReceiversJson(const ReceiverMirror& mirror);

Json LevelMessage(const ReceiverRecord& r);
Json SummaryMessage(const ReceiverRecord& r, const Json& summary);
Json PresenceMessage(const ReceiverRecord& r);
Json ReceiversMessage(const ReceiverMirror& mirror);

}  // namespace km730s::bridge
