#include "sim/Simulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>

#include "eq/PresetFile.h"
#include "link/Frame.h"
#include "sim/SimFirmware.h"
#include "sim/SimReplies.h"

namespace km730s {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReceiveLimit = 4096;

// A field of hex digits, spaces allowed in front ("%2X" pads with one).
std::optional<int> HexField(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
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

std::optional<int> InRange(std::optional<int> value, int low, int high) {
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

// The fields of an inner text, the letter first and the checksum last.
std::vector<std::string_view> SplitFields(std::string_view inner) {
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

}  // namespace

struct Simulator::Impl {
  using Handler = void (Impl::*)(std::string_view inner, const std::vector<std::string_view>& fields,
                                 const Endpoint& from);
  struct Route {
    char letter;
    Handler handler;
  };

  explicit Impl(SimulatorOptions o) : options(std::move(o)), rng(options.seed) {}

  SimulatorOptions options;
  mutable std::mutex mutex;
  mutable std::condition_variable logChanged;
  SimulatorState state;
  std::vector<ReceivedMessage> log;
  UdpSocket socket;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::mt19937 rng;
  std::string lastBandCommand;
  int bandCopies = 0;
  sim::FirmwareReceiver firmware;
  std::optional<std::vector<uint8_t>> lastImage;
  int completedTransfers = 0;
  std::optional<Endpoint> peer;
  std::array<std::optional<int>, kChannels> fixedLevel;
  Clock::time_point startTime = Clock::now();
  Clock::time_point nextReport = Clock::now();

  // Everything below runs with `mutex` held.
  void Send(const Endpoint& to, std::string_view text) {
    if (!options.silent) socket.SendTo(to, text);
  }

  void Handle(const Datagram& datagram);
  void Dispatch(std::string_view text, const Endpoint& from);
  void OnStatusRequest(std::string_view, const std::vector<std::string_view>&, const Endpoint& from);
  void OnPresetRequest(std::string_view, const std::vector<std::string_view>& f, const Endpoint& from);
  void OnBand(std::string_view inner, const std::vector<std::string_view>& f, const Endpoint& from);
  void OnGain(std::string_view, const std::vector<std::string_view>& f, const Endpoint& from);
  void OnFeedbackMode(std::string_view, const std::vector<std::string_view>& f, const Endpoint& from);
  void OnReportSwitch(std::string_view, const std::vector<std::string_view>& f, const Endpoint& from);
  void OnAddress(std::string_view, const std::vector<std::string_view>& f, const Endpoint& from);
  void OnUpdateStart(std::string_view inner, const std::vector<std::string_view>&, const Endpoint& from);
  void OnUpdateEnd(std::string_view, const std::vector<std::string_view>&, const Endpoint& from);
  void OnBlockPiece(std::string_view text, const Endpoint& from);
  void SendDiscoveryReply(const Endpoint& to);
  void ChangeAddress(const std::vector<std::string_view>& f, const Endpoint& from);
  void SendReportIfDue();
  void SendNotice();
  int SignalLevel(int channel) const;
  void Loop();

  static constexpr Route kRoutes[] = {
      {'Z', &Impl::OnStatusRequest}, {'Y', &Impl::OnPresetRequest}, {'E', &Impl::OnBand},
      {'D', &Impl::OnGain},          {'J', &Impl::OnFeedbackMode},  {'K', &Impl::OnReportSwitch},
      {'L', &Impl::OnAddress},       {'S', &Impl::OnUpdateStart},   {'U', &Impl::OnUpdateEnd},
  };
};

void Simulator::Impl::Handle(const Datagram& datagram) {
  std::string text = datagram.data;
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  std::lock_guard lock(mutex);
  ReceivedMessage entry{text, datagram.from, false, log.size()};
  if (options.lossProbability > 0.0) {
    entry.dropped = std::uniform_real_distribution<double>(0.0, 1.0)(rng) < options.lossProbability;
  }
  log.push_back(entry);
  logChanged.notify_all();
  if (entry.dropped || options.silent) return;
  Dispatch(text, datagram.from);
}

void Simulator::Impl::Dispatch(std::string_view text, const Endpoint& from) {
  if (firmware.TakesPiece(text)) {
    OnBlockPiece(text, from);
    return;
  }
  const auto inner = ValidateMessage(text);
  if (!inner || inner->empty()) return;
  const std::vector<std::string_view> fields = SplitFields(*inner);
  for (const Route& route : kRoutes) {
    if (route.letter == (*inner)[0]) {
      (this->*route.handler)(*inner, fields, from);
      return;
    }
  }
}

void Simulator::Impl::OnStatusRequest(std::string_view, const std::vector<std::string_view>&, const Endpoint& from) {
  peer = from;
  Send(from, sim::StatusReply(state));
}

void Simulator::Impl::OnPresetRequest(std::string_view, const std::vector<std::string_view>& f, const Endpoint& from) {
  if (f.size() < 5) return;
  const auto channel = InRange(HexField(f[2]), 1, 2);
  const auto preset = InRange(HexField(f[3]), 1, 10);
  if (!channel || !preset) return;
  Send(from, sim::PresetReply(state, *channel - 1, *preset - 1));
}

void Simulator::Impl::OnBand(std::string_view inner, const std::vector<std::string_view>& f, const Endpoint& from) {
  if (f.size() < 12) return;
  const auto channel = InRange(HexField(f[2]), 1, 2);
  const auto band = InRange(HexField(f[4]), 1, 10);
  const auto high = HexField(f[5]), low = HexField(f[6]), q = HexField(f[7]), gain = HexField(f[8]);
  const auto type = HexField(f[9]);
  const auto preset = InRange(HexField(f[10]), 1, 10);
  if (!channel || !band || !high || !low || !q || !gain || !type || !preset) return;
  BandParams values;
  values.frequency = static_cast<int16_t>((*high & 0xFF) << 8 | (*low & 0xFF));
  values.qStep = static_cast<int16_t>(*q & 0xFF);
  values.gainStep = static_cast<int16_t>(*gain & 0xFF);
  values.filterType = static_cast<uint8_t>(*type & 0xFF);
  PresetBank& bank = state.banks[static_cast<std::size_t>(*channel - 1)];
  CopyBandValues(bank.liveBands[static_cast<std::size_t>(*band - 1)], values);
  CopyBandValues(bank.Preset(*preset - 1, *band - 1), values);
  peer = from;
  // Copies of one command are counted so that only every n-th is answered.
  if (inner == lastBandCommand) {
    ++bandCopies;
  } else {
    lastBandCommand = std::string(inner);
    bandCopies = 1;
  }
  if (bandCopies % std::max(1, options.ackEvery) == 0) Send(from, sim::BandAck(*channel - 1, *band - 1));
}

void Simulator::Impl::OnGain(std::string_view, const std::vector<std::string_view>& f, const Endpoint& from) {
  if (f.size() < 6) return;
  const auto channel = InRange(HexField(f[2]), 1, 2);
  const auto gain = InRange(HexField(f[4]), 0, 30);
  if (!channel || !gain) return;
  state.gain[static_cast<std::size_t>(*channel - 1)] = *gain;
  peer = from;
}

void Simulator::Impl::OnFeedbackMode(std::string_view, const std::vector<std::string_view>& f, const Endpoint& from) {
  if (f.size() < 6) return;
  const auto channel = InRange(HexField(f[2]), 1, 2);
  const auto flag = InRange(HexField(f[3]), 0, 1);
  const auto selection = InRange(HexField(f[4]), 1, 3);
  if (!channel || !flag || !selection) return;
  state.feedback[static_cast<std::size_t>(*channel - 1)] = *flag;
  state.channelSelection = *selection;
  peer = from;
}

void Simulator::Impl::OnReportSwitch(std::string_view, const std::vector<std::string_view>& f, const Endpoint& from) {
  if (f.size() < 4) return;
  const auto on = InRange(HexField(f[2]), 0, 1);
  if (!on) return;
  state.reportsOn = *on == 1;
  peer = from;
  if (state.reportsOn) {
    state.reportTarget = from;
    nextReport = Clock::now();
  }
}

void Simulator::Impl::OnAddress(std::string_view, const std::vector<std::string_view>& f, const Endpoint& from) {
  // The discovery request carries the sender's address as twelve digits; an
  // address change carries "ADDRESS:PORT".
  if (f.size() >= 3 && f[2].find(':') != std::string_view::npos) {
    ChangeAddress(f, from);
  } else {
    SendDiscoveryReply(from);
  }
}

void Simulator::Impl::SendDiscoveryReply(const Endpoint& to) {
  std::string reply = sim::AddressReply(state.endpoint, state.name, state.model);
  if (options.joinReplies) reply += reply;
  if (options.garbage) reply = "x7#" + reply;
  if (options.splitReplies && reply.size() > 15) {
    Send(to, std::string_view(reply).substr(0, 15));
    Send(to, std::string_view(reply).substr(15));
  } else {
    Send(to, reply);
  }
}

void Simulator::Impl::ChangeAddress(const std::vector<std::string_view>& f, const Endpoint& from) {
  const std::string_view target = f[2];
  const std::size_t colon = target.find(':');
  Endpoint next;
  if (!ParseIpv4(NormalizeAddress(target.substr(0, colon)), next.address)) return;
  const long port = LeadingInt(target.substr(colon + 1));
  // This machine may only talk to loopback: other addresses are refused.
  if (next.address[0] != 127 || port < 1 || port > 65535) {
    std::fprintf(stderr, "km730s-sim: refused address change to %s\n", std::string(target).c_str());
    return;
  }
  next.port = static_cast<uint16_t>(port);
  if (f.size() >= 6 && !f[3].empty()) state.name = sim::SevenChars(f[3]);
  if (f.size() >= 6 && !f[4].empty()) state.model = sim::SevenChars(f[4]);
  Send(from, sim::AddressReply(next, state.name, state.model));
  if (next == state.endpoint) return;
  // Receive is called only from this thread, so the socket can be swapped here.
  socket.Close();
  if (!socket.Open(next.address, next.port)) {
    std::fprintf(stderr, "km730s-sim: cannot bind %s, staying put\n", next.ToString().c_str());
    socket.Open(state.endpoint.address, state.endpoint.port);
    return;
  }
  state.endpoint = next;
}

void Simulator::Impl::OnUpdateStart(std::string_view inner, const std::vector<std::string_view>&,
                                    const Endpoint& from) {
  if (auto reply = firmware.Start(inner)) Send(from, *reply);
}

void Simulator::Impl::OnBlockPiece(std::string_view text, const Endpoint& from) {
  const auto result = firmware.Feed(text, options.corruptBlock);
  if (!result.complete || !result.valid) return;
  if (result.block == options.failBlock) return;
  Send(from, result.reply);
}

void Simulator::Impl::OnUpdateEnd(std::string_view, const std::vector<std::string_view>&, const Endpoint& from) {
  const std::string reply = firmware.End();
  lastImage = firmware.Image();
  ++completedTransfers;
  if (!options.imageOut.empty()) {
    std::ofstream out(options.imageOut, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(lastImage->data()), static_cast<std::streamsize>(lastImage->size()));
  }
  Send(from, reply);
  logChanged.notify_all();
}

int Simulator::Impl::SignalLevel(int channel) const {
  if (fixedLevel[static_cast<std::size_t>(channel)]) return *fixedLevel[static_cast<std::size_t>(channel)];
  // A slow swell, a little different per channel, so meters visibly move.
  const double t = std::chrono::duration<double>(Clock::now() - startTime).count();
  const double period = channel == 0 ? 2.0 : 3.0;
  const double value = 128.0 + 110.0 * std::sin(2.0 * std::numbers::pi * t / period + channel);
  return std::clamp(static_cast<int>(value), 0, 255);
}

void Simulator::Impl::SendReportIfDue() {
  if (!state.reportsOn || !state.reportTarget || options.noReports) return;
  const auto now = Clock::now();
  if (now < nextReport) return;
  const auto interval = std::chrono::milliseconds(std::max(1, options.reportIntervalMs));
  nextReport += interval;
  if (nextReport < now) nextReport = now + interval;
  state.level = {SignalLevel(0), SignalLevel(1)};
  Send(*state.reportTarget, sim::LevelReport(state.level[0], state.level[1]));
}

void Simulator::Impl::SendNotice() {
  const std::optional<Endpoint> to = state.reportTarget ? state.reportTarget : peer;
  if (to) Send(*to, sim::StateNotice(state));
}

void Simulator::Impl::Loop() {
  while (!stop) {
    int timeoutMs = 200;
    {
      std::lock_guard lock(mutex);
      if (state.reportsOn && !options.noReports) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextReport - Clock::now()).count();
        timeoutMs = static_cast<int>(std::clamp<long long>(wait, 0, 200));
      }
    }
    const auto datagram = socket.Receive(timeoutMs, kReceiveLimit);
    if (stop) break;
    if (datagram) Handle(*datagram);
    std::lock_guard lock(mutex);
    SendReportIfDue();
  }
}

Simulator::Simulator(SimulatorOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Simulator::~Simulator() { Stop(); }

bool Simulator::Start(std::string* error) {
  if (running_) return true;
  Impl& d = *impl_;
  Endpoint at;
  if (!ParseIpv4(d.options.address, at.address) || at.address[0] != 127) {
    if (error) *error = "--address must be a loopback IPv4 address (127.x.y.z)";
    return false;
  }
  at.port = d.options.port;
  SimulatorState initial;
  EqModel factory;
  factory.InitFactoryPresets();
  initial.banks = factory.banks;
  initial.echoValue = {1, 2};
  if (!d.options.stateFile.empty() && !ReadStateFile(d.options.stateFile, initial, error)) return false;
  initial.name = sim::SevenChars(d.options.name);
  initial.model = sim::SevenChars(d.options.model);
  initial.endpoint = at;
  std::string reason;
  if (!d.socket.Open(at.address, at.port, &reason)) {
    if (error) *error = "cannot bind " + at.ToString() + ": " + reason;
    return false;
  }
  {
    std::lock_guard lock(d.mutex);
    d.state = initial;
  }
  d.stop = false;
  d.thread = std::thread([&d] { d.Loop(); });
  running_ = true;
  return true;
}

void Simulator::Stop() {
  if (!running_) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stop = true;
    impl_->socket.Interrupt();
  }
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->socket.Close();
  running_ = false;
}

bool Simulator::Execute(std::string_view line, std::string* error) {
  std::istringstream in{std::string(line)};
  std::string verb, channelWord, value;
  in >> verb >> channelWord >> value;
  if (verb.empty()) return true;
  if (verb == "quit") {
    quit_ = true;
    return true;
  }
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
  std::lock_guard lock(impl_->mutex);
  SimulatorState& s = impl_->state;
  if (verb == "level") {
    if (value == "auto") {
      impl_->fixedLevel[c].reset();
      return true;
    }
    const auto level = InRange(value.empty() ? std::nullopt : std::optional<int>(std::atoi(value.c_str())), 0, 255);
    if (!level || value.find_first_not_of("0123456789") != std::string::npos)
      return fail("level takes 0 to 255 or auto");
    impl_->fixedLevel[c] = level;
    return true;
  }
  if (verb == "preset") {
    const int n = std::atoi(value.c_str());
    if (n < 1 || n > kSlots || value.find_first_not_of("0123456789") != std::string::npos) {
      return fail("preset takes 1 to 10");
    }
    PresetBank& bank = s.banks[c];
    bank.currentPreset = n - 1;
    for (int b = 0; b < kBands; ++b) bank.liveBands[static_cast<std::size_t>(b)] = bank.Preset(n - 1, b);
  } else if (verb == "fbk") {
    if (value != "on" && value != "off") return fail("fbk takes on or off");
    s.feedback[c] = value == "on" ? 1 : 0;
  } else if (verb == "gain") {
    const int n = std::atoi(value.c_str());
    if (value.empty() || n < 0 || n > 30 || value.find_first_not_of("0123456789") != std::string::npos) {
      return fail("gain takes 0 to 30");
    }
    s.gain[c] = n;
  } else {
    return fail("unknown action " + verb + " (preset, fbk, gain, level, quit)");
  }
  impl_->SendNotice();
  return true;
}

SimulatorState Simulator::State() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state;
}

Endpoint Simulator::CurrentEndpoint() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state.endpoint;
}

std::vector<ReceivedMessage> Simulator::Received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}

std::size_t Simulator::ReceivedCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log.size();
}

std::optional<ReceivedMessage> Simulator::WaitForMessage(const std::function<bool(const ReceivedMessage&)>& predicate,
                                                         std::chrono::milliseconds timeout, std::size_t from) const {
  std::unique_lock lock(impl_->mutex);
  const auto deadline = Clock::now() + timeout;
  std::size_t next = from;
  std::optional<ReceivedMessage> found;
  impl_->logChanged.wait_until(lock, deadline, [&] {
    for (; next < impl_->log.size(); ++next) {
      const ReceivedMessage& m = impl_->log[next];
      if (!m.dropped && predicate(m)) {
        found = m;
        return true;
      }
    }
    return false;
  });
  return found;
}

bool Simulator::WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->logChanged.wait_for(lock, timeout, [&] { return impl_->log.size() >= count; });
}

std::optional<ReceivedMessage> Simulator::WaitForPrefix(std::string_view prefix, std::chrono::milliseconds timeout,
                                                        std::size_t from) const {
  const std::string p(prefix);
  return WaitForMessage([&p](const ReceivedMessage& m) { return m.text.rfind(p, 0) == 0; }, timeout, from);
}

std::optional<std::vector<uint8_t>> Simulator::LastImage() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lastImage;
}

int Simulator::CompletedTransfers() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->completedTransfers;
}

}  // namespace km730s
