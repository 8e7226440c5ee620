/*
 * Plays one receiver: datagrams come in through ReceivePending, are logged by Take and routed by
 * their first letter to a handler that changes state_ and answers through Send. SendReportIfDue
 * adds the timed level reports, and Execute applies front-panel actions to the same state.
 * SimLoop's thread drives the first two while other threads may call Execute, the getters and the
 * waits, so mutex_ guards state, log and firmware transfer. The handlers, Send and SendNotice take
 * no lock themselves and rely on their caller holding it.
 */
#include "sim/SimReceiver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>

#include "eq/PresetFile.h"
#include "link/Frame.h"
#include "sim/SimReplies.h"

namespace km730s::sim {
namespace {

constexpr std::size_t kReceiveLimit = 4096;

// A field of hex digits, spaces allowed in front ("%2X" pads with one).
std::optional<int> HexField(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // Four digits keep the value within 65535, so the sum below cannot overflow. A field of spaces
  // alone is refused like an empty one.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

// Passes a missing value through, so a handler can wrap HexField in it and test the result once.
std::optional<int> InRange(std::optional<int> value, int low, int high) {
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

// The fields of an inner text, the letter first and the checksum last.
std::vector<std::string_view> SplitFields(std::string_view inner) {
  // The views point into the caller's text and are valid only as long as it is. A trailing comma
  // gives an empty last field: "Z,01," becomes "Z", "01" and "", which the handlers' minimum field
  // counts include.
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (start <= inner.size()) {
    const std::size_t comma = inner.find(',', start);
    if (comma == std::string_view::npos) {
      fields.push_back(inner.substr(start));
      break;
    }
    fields.push_back(inner.substr(start, comma - start));
    start = comma + 1;
  }
  return fields;
}

// Takes only the banks, gains, echo values and feedback flags from the file. On failure `state` is
// left untouched.
bool ReadStateFile(const std::string& path, SimulatorState& state, std::string* error) {
  EqModel model;
  model.InitFactoryPresets();
  const auto opened = OpenFile(model, path, error);
  if (!opened || opened->Short()) {
    if (error) *error = "cannot read " + path + " as a 4436-byte preset file";
    return false;
  }
  state.banks = model.banks;
  for (std::size_t c = 0; c < kChannels; ++c) {
    // Values from the file are forced into the ranges the message handlers and Execute keep, since
    // currentPreset serves as an index and the others go into replies.
    state.banks[c].currentPreset = std::clamp(state.banks[c].currentPreset, 0, kSlots - 1);
    state.gain[c] = std::clamp(model.link.gain[c], 0, 30);
    state.echoValue[c] = model.link.echoValue[c] & 0xF;
    state.feedback[c] = model.link.feedback[c] ? 1 : 0;
  }
  return true;
}

std::optional<int> ChannelWord(std::string_view word) {
  if (word == "A" || word == "a") return 0;
  if (word == "B" || word == "b") return 1;
  return std::nullopt;
}

// A whole decimal word within [low, high].
std::optional<int> NumberWord(const std::string& word, int low, int high) {
  // The length and digit checks come before atoi, so signs, blanks and overflow never reach it;
  // "0010" is accepted as 10.
  if (word.empty() || word.size() > 4 || word.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return InRange(std::atoi(word.c_str()), low, high);
}

}  // namespace

// Block messages have no entry, as Dispatch hands them to the firmware receiver before it looks
// here.
const SimReceiver::Route SimReceiver::kRoutes[] = {
    {'Z', &SimReceiver::OnStatusRequest}, {'Y', &SimReceiver::OnPresetRequest}, {'E', &SimReceiver::OnBand},
    {'D', &SimReceiver::OnGain},          {'J', &SimReceiver::OnFeedbackMode},  {'K', &SimReceiver::OnReportSwitch},
    {'L', &SimReceiver::OnAddress},       {'S', &SimReceiver::OnUpdateStart},   {'U', &SimReceiver::OnUpdateEnd},
};

// The losses drawn in Take come from this seeded generator, so the same seed and the same run of
// datagrams drop the same ones.
SimReceiver::SimReceiver(SimulatorOptions options)
    : options_(std::move(options)), log_(kReceivedLogEntries, options_.receivedLogBytes), rng_(options_.seed) {}

// Builds the whole starting state aside and stores it only once the socket is bound, so a failed
// call leaves state_ as it was. The state file, when given, overrides the factory presets and the
// default echo values.
bool SimReceiver::Open(std::string* error) {
  Endpoint at;
  if (!ParseIpv4(options_.address, at.address) || at.address[0] != 127) {
    if (error) *error = "--address must be a loopback IPv4 address (127.x.y.z)";
    return false;
  }
  at.port = options_.port;
  SimulatorState initial;
  EqModel factory;
  factory.InitFactoryPresets();
  initial.banks = factory.banks;
  initial.echoValue = {1, 2};
  if (!options_.stateFile.empty() && !ReadStateFile(options_.stateFile, initial, error)) return false;
  initial.name = SevenChars(options_.name);
  initial.model = SevenChars(options_.model);
  initial.endpoint = at;
  std::lock_guard lock(mutex_);
  std::string reason;
  // With a sink_ set, no socket is opened and replies go to the sink instead.
  if (!sink_ && !socket_.Open(at.address, at.port, &reason)) {
    if (error) *error = "cannot bind " + at.ToString() + ": " + reason;
    return false;
  }
  ++socketGeneration_;
  state_ = initial;
  return true;
}

void SimReceiver::Close() {
  std::lock_guard lock(mutex_);
  socket_.Close();
}

// Datagrams beyond the limit stay in the socket. SimLoop's poller is level-triggered and reports
// it again, so they are taken on a later turn.
void SimReceiver::ReceivePending(std::size_t limit) {
  // Receive runs only on the loop thread, which is also the only one that
  // swaps the socket (in ChangeAddress, under the lock).
  for (std::size_t i = 0; i < limit; ++i) {
    const auto datagram = socket_.Receive(0, kReceiveLimit);
    if (!datagram) return;
    Take(*datagram);
  }
}

// The one way out for replies, reports and notices, so `silent` mutes them all. The sink_ is
// called with mutex_ held.
void SimReceiver::Send(const Endpoint& to, std::string_view text) {
  if (options_.silent) return;
  if (sink_) {
    sink_(to, text);
  } else {
    socket_.SendTo(to, text);
  }
}

void SimReceiver::Take(const Datagram& datagram) {
  std::string text = datagram.data;
  // Text after a NUL is cut off before logging, so the log shows just what Dispatch gets.
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  std::lock_guard lock(mutex_);
  bool dropped = false;
  if (options_.lossProbability > 0.0) {
    // The draw lies in [0, 1), so 0.25 drops about one in four and 1.0 drops all. Without loss no
    // number is drawn.
    dropped = std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < options_.lossProbability;
  }
  // Dropped datagrams are logged too, marked as such. A waiter woken here needs mutex_ and so goes
  // on only after the handler has finished, when state_ already shows the effect.
  log_.Add(ReceivedMessage{text, datagram.from, dropped, 0});
  logChanged_.notify_all();
  if (dropped || options_.silent) return;
  Dispatch(text, datagram.from);
}

void SimReceiver::Dispatch(std::string_view text, const Endpoint& from) {
  // This must come before validation, since a lone piece is not a whole message. While a block is
  // being assembled, text starting with "%" other than "%T," still goes to its normal handler.
  if (firmware_.TakesPiece(text)) {
    OnBlockPiece(text, from);
    return;
  }
  // Messages that fail validation or have an unlisted letter get no answer at all.
  const auto inner = ValidateMessage(text);
  if (!inner || inner->empty()) return;
  const Fields fields = SplitFields(*inner);
  for (const Route& route : kRoutes) {
    if (route.letter == (*inner)[0]) {
      (this->*route.handler)(*inner, fields, from);
      return;
    }
  }
}

void SimReceiver::OnStatusRequest(std::string_view, const Fields&, const Endpoint& from) {
  // Remembered as the place for notices while no report target is known.
  peer_ = from;
  Send(from, StatusReply(state_));
}

void SimReceiver::OnPresetRequest(std::string_view, const Fields& f, const Endpoint& from) {
  if (f.size() < 5) return;
  // Channel and preset count from 1 on the wire and are hex, so preset 10 arrives as "A" and
  // becomes index 9.
  const auto channel = InRange(HexField(f[2]), 1, 2);
  const auto preset = InRange(HexField(f[3]), 1, 10);
  if (!channel || !preset) return;
  Send(from, PresetReply(state_, *channel - 1, *preset - 1));
}

void SimReceiver::OnBand(std::string_view inner, const Fields& f, const Endpoint& from) {
  if (f.size() < 12) return;
  const auto channel = InRange(HexField(f[2]), 1, 2);
  const auto band = InRange(HexField(f[4]), 1, 10);
  const auto high = HexField(f[5]), low = HexField(f[6]), q = HexField(f[7]), gain = HexField(f[8]);
  const auto type = HexField(f[9]);
  const auto preset = InRange(HexField(f[10]), 1, 10);
  // Every field is parsed before anything is stored, so a malformed command changes nothing.
  if (!channel || !band || !high || !low || !q || !gain || !type || !preset) return;
  BandParams values;
  // The frequency arrives as two byte fields: "03" and "E8" give 0x03E8, or 1000.
  values.frequency = static_cast<int16_t>((*high & 0xFF) << 8 | (*low & 0xFF));
  values.qStep = static_cast<int16_t>(*q & 0xFF);
  values.gainStep = static_cast<int16_t>(*gain & 0xFF);
  values.filterType = static_cast<uint8_t>(*type & 0xFF);
  PresetBank& bank = state_.banks[static_cast<std::size_t>(*channel - 1)];
  // The band goes into both the live set and the preset named in the message, which need not be
  // the current one.
  CopyBandValues(bank.liveBands[static_cast<std::size_t>(*band - 1)], values);
  CopyBandValues(bank.Preset(*preset - 1, *band - 1), values);
  peer_ = from;
  // Copies of one command are counted so that only every n-th is answered.
  if (inner == lastBandCommand_) {
    ++bandCopies_;
  } else {
    lastBandCommand_ = std::string(inner);
    bandCopies_ = 1;
  }
  // With ackEvery at 3, the third and sixth copies are answered. The values are stored on each
  // copy, answered or not, and a different command starts the count again at 1.
  if (bandCopies_ % std::max(1, options_.ackEvery) == 0) Send(from, BandAck(*channel - 1, *band - 1));
}

// A gain command is applied without a reply; the sender sees the new value in a later status reply
// or notice.
void SimReceiver::OnGain(std::string_view, const Fields& f, const Endpoint& from) {
  if (f.size() < 6) return;
  const auto channel = InRange(HexField(f[2]), 1, 2);
  const auto gain = InRange(HexField(f[4]), 0, 30);
  if (!channel || !gain) return;
  state_.gain[static_cast<std::size_t>(*channel - 1)] = *gain;
  peer_ = from;
}

void SimReceiver::OnFeedbackMode(std::string_view, const Fields& f, const Endpoint& from) {
  if (f.size() < 6) return;
  const auto channel = InRange(HexField(f[2]), 1, 2);
  const auto flag = InRange(HexField(f[3]), 0, 1);
  const auto selection = InRange(HexField(f[4]), 1, 3);
  // All three fields must be in range, or neither the flag nor the selection changes.
  if (!channel || !flag || !selection) return;
  state_.feedback[static_cast<std::size_t>(*channel - 1)] = *flag;
  state_.channelSelection = *selection;
  peer_ = from;
}

void SimReceiver::OnReportSwitch(std::string_view, const Fields& f, const Endpoint& from) {
  if (f.size() < 4) return;
  const auto on = InRange(HexField(f[2]), 0, 1);
  if (!on) return;
  state_.reportsOn = *on == 1;
  peer_ = from;
  if (state_.reportsOn) {
    // Switching reports off leaves the target in place, so SendNotice still prefers it. Switching
    // on makes the first report due at once, and SimLoop sends it on its next pass.
    state_.reportTarget = from;
    nextReport_ = Clock::now();
  }
}

void SimReceiver::OnAddress(std::string_view, const Fields& f, const Endpoint& from) {
  // The discovery request carries the sender's address as twelve digits; an
  // address change carries "ADDRESS:PORT".
  if (f.size() >= 3 && f[2].find(':') != std::string_view::npos) {
    ChangeAddress(f, from);
  } else {
    SendDiscoveryReply(from);
  }
}

// The test options stack in this order: the reply is doubled, then the junk goes in front, then
// the result is cut. With junk, the first 15 characters hold "x7#" and 12 of the reply.
void SimReceiver::SendDiscoveryReply(const Endpoint& to) {
  std::string reply = AddressReply(state_.endpoint, state_.name, state_.model);
  if (options_.joinReplies) reply += reply;
  if (options_.garbage) reply = "x7#" + reply;
  if (options_.splitReplies && reply.size() > 15) {
    Send(to, std::string_view(reply).substr(0, 15));
    Send(to, std::string_view(reply).substr(15));
  } else {
    Send(to, reply);
  }
}

// Name and model change even when the address stays the same, but not when the address is refused.
void SimReceiver::ChangeAddress(const Fields& f, const Endpoint& from) {
  const std::string_view target = f[2];
  const std::size_t colon = target.find(':');
  Endpoint next;
  if (!ParseIpv4(NormalizeAddress(target.substr(0, colon)), next.address)) return;
  const long port = LeadingInt(target.substr(colon + 1));
  // This machine may only talk to loopback: other addresses are refused.
  if (next.address[0] != 127 || port < 1 || port > 65535) {
    if (!sink_) std::fprintf(stderr, "km730s-sim: refused address change to %s\n", std::string(target).c_str());
    return;
  }
  // The range check ran on the long: narrowed first, 65537 would have passed as port 1.
  next.port = static_cast<uint16_t>(port);
  if (f.size() >= 6 && !f[3].empty()) state_.name = SevenChars(f[3]);
  if (f.size() >= 6 && !f[4].empty()) state_.model = SevenChars(f[4]);
  // The answer names the new endpoint but must leave before the socket closes, so that it comes
  // from the address the sender wrote to.
  Send(from, AddressReply(next, state_.name, state_.model));
  if (next == state_.endpoint) return;
  if (sink_) {
    state_.endpoint = next;
    return;
  }
  socket_.Close();
  // Raised whether or not the new bind works, because the old socket is gone either way and
  // SimLoop must register its replacement.
  ++socketGeneration_;
  if (!socket_.Open(next.address, next.port)) {
    std::fprintf(stderr, "km730s-sim: cannot bind %s, staying put\n", next.ToString().c_str());
    // state_.endpoint still names the old address here, as it is updated only after a successful
    // bind.
    socket_.Open(state_.endpoint.address, state_.endpoint.port);
    return;
  }
  state_.endpoint = next;
}

void SimReceiver::OnUpdateStart(std::string_view inner, const Fields&, const Endpoint& from) {
  if (auto reply = firmware_.Start(inner)) Send(from, *reply);
}

void SimReceiver::OnBlockPiece(std::string_view text, const Endpoint& from) {
  const auto result = firmware_.Feed(text, options_.corruptBlock);
  if (!result.complete || !result.valid) return;
  // The block has been stored by now; only its acknowledgement is held back, so a repeat just
  // overwrites the same bytes.
  if (result.block == options_.failBlock) return;
  Send(from, result.reply);
}

void SimReceiver::OnUpdateEnd(std::string_view, const Fields&, const Endpoint& from) {
  const std::string reply = firmware_.End();
  // The image is kept and the transfer counted even when the checksum fails, so the count alone
  // does not mean success.
  lastImage_ = firmware_.Image();
  ++completedTransfers_;
  if (!options_.imageOut.empty()) {
    std::ofstream out(options_.imageOut, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(lastImage_->data()), static_cast<std::streamsize>(lastImage_->size()));
  }
  Send(from, reply);
  logChanged_.notify_all();
}

// A level fixed by Execute wins over the swell. The swell runs from 18 to 238: channel A starts at
// 128 and peaks after half a second, while B is one radian ahead and starts at 220.
int SimReceiver::SignalLevel(int channel) const {
  if (fixedLevel_[static_cast<std::size_t>(channel)]) return *fixedLevel_[static_cast<std::size_t>(channel)];
  // A slow swell, a little different per channel, so meters visibly move.
  const double t = std::chrono::duration<double>(Clock::now() - startTime_).count();
  const double period = channel == 0 ? 2.0 : 3.0;
  const double value = 128.0 + 110.0 * std::sin(2.0 * std::numbers::pi * t / period + channel);
  return std::clamp(static_cast<int>(value), 0, 255);
}

// Returns when the next report is due, or nothing when none is to be sent, which lets SimLoop wait
// without a timeout. `by` may lie slightly ahead of the clock, so a report can leave a little
// early.
std::optional<Clock::time_point> SimReceiver::SendReportIfDue(Clock::time_point by) {
  std::lock_guard lock(mutex_);
  if (!state_.reportsOn || !state_.reportTarget || options_.noReports) return std::nullopt;
  if (by < nextReport_) return nextReport_;
  const auto now = Clock::now();
  const auto interval = std::chrono::milliseconds(std::max(1, options_.reportIntervalMs));
  // Counting from the due time rather than from now keeps early or late wake-ups from adding up.
  // After a stall longer than an interval, the missed reports are skipped instead of sent in a
  // burst.
  nextReport_ += interval;
  if (nextReport_ < now) nextReport_ = now + interval;
  state_.level = {SignalLevel(0), SignalLevel(1)};
  Send(*state_.reportTarget, LevelReport(state_.level[0], state_.level[1]));
  return nextReport_;
}

// Nothing is sent when no client has been heard from yet.
void SimReceiver::SendNotice() {
  const std::optional<Endpoint> to = state_.reportTarget ? state_.reportTarget : peer_;
  if (to) Send(*to, StateNotice(state_));
}

// Takes lines such as "gain A 12"; words after the third are ignored and a blank line counts as
// success. Preset, fbk and gain end in a notice to the client, while level returns early because
// the next report carries it.
bool SimReceiver::Execute(std::string_view line, std::string* error) {
  std::istringstream in{std::string(line)};
  std::string verb, channelWord, value;
  in >> verb >> channelWord >> value;
  if (verb.empty()) return true;
  const auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // The verb first, so a mistyped action is named as such.
  static constexpr std::string_view kActions[] = {"level", "preset", "fbk", "gain"};
  if (std::find(std::begin(kActions), std::end(kActions), verb) == std::end(kActions)) {
    return fail("unknown action " + verb + " (preset, fbk, gain, level, quit)");
  }
  const auto channel = ChannelWord(channelWord);
  if (!channel) return fail(verb + ": the channel is A or B");
  const auto c = static_cast<std::size_t>(*channel);
  std::lock_guard lock(mutex_);
  SimulatorState& s = state_;
  if (verb == "level") {
    if (value == "auto") {
      fixedLevel_[c].reset();
      return true;
    }
    const auto level = NumberWord(value, 0, 255);
    if (!level) return fail("level takes 0 to 255 or auto");
    fixedLevel_[c] = level;
    return true;
  }
  if (verb == "preset") {
    const auto n = NumberWord(value, 1, kSlots);
    if (!n) return fail("preset takes 1 to 10");
    PresetBank& bank = s.banks[c];
    bank.currentPreset = *n - 1;
    // The stored bands are copied into the live set, so later band commands to the live set are
    // lost unless they were also meant for this preset.
    for (int b = 0; b < kBands; ++b) bank.liveBands[static_cast<std::size_t>(b)] = bank.Preset(*n - 1, b);
  } else if (verb == "fbk") {
    if (value != "on" && value != "off") return fail("fbk takes on or off");
    s.feedback[c] = value == "on" ? 1 : 0;
  } else if (verb == "gain") {
    const auto n = NumberWord(value, 0, 30);
    if (!n) return fail("gain takes 0 to 30");
    s.gain[c] = *n;
  } else {
    return fail("unknown action " + verb + " (preset, fbk, gain, level, quit)");
  }
  SendNotice();
  return true;
}

// Hands out a copy made under the lock, so the caller sees one consistent moment and may keep it.
SimulatorState SimReceiver::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

Endpoint SimReceiver::CurrentEndpoint() const {
  std::lock_guard lock(mutex_);
  return state_.endpoint;
}

std::vector<ReceivedMessage> SimReceiver::Received() const {
  std::lock_guard lock(mutex_);
  return log_.Entries();
}

std::size_t SimReceiver::ReceivedCount() const {
  std::lock_guard lock(mutex_);
  return log_.Count();
}

// Searches the log before waiting, so a message that has already arrived returns at once, and
// again after each notification. The predicate runs with mutex_ held, so it should be quick;
// nothing is returned on timeout.
std::optional<ReceivedMessage> SimReceiver::WaitForMessage(const std::function<bool(const ReceivedMessage&)>& predicate,
                                                           std::chrono::milliseconds timeout, std::size_t from) const {
  std::unique_lock lock(mutex_);
  std::optional<ReceivedMessage> found;
  const auto accept = [&predicate](const ReceivedMessage& m) { return !m.dropped && predicate(m); };
  logChanged_.wait_for(lock, timeout, [&] {
    found = log_.Find(from, accept);
    return found.has_value();
  });
  return found;
}

bool SimReceiver::WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return logChanged_.wait_for(lock, timeout, [&] { return log_.Count() >= count; });
}

// Empty until the first end message; after an empty transfer it holds a vector without bytes.
std::optional<std::vector<uint8_t>> SimReceiver::LastImage() const {
  std::lock_guard lock(mutex_);
  return lastImage_;
}

int SimReceiver::CompletedTransfers() const {
  std::lock_guard lock(mutex_);
  return completedTransfers_;
}

}  // namespace km730s::sim
