// km730s-sim: a KM730S receiver on a loopback address, driven from standard
// input like the device's front panel.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/SimProgram.h"
#include "sim/Simulator.h"
#include "sim/SimulatorGroup.h"

using namespace km730s;

namespace {

constexpr const char* kHelp =
    "usage: km730s-sim [OPTIONS]\n"
    "A KM730S receiver on a loopback address. Front-panel actions on standard input:\n"
    "  preset A|B N (1..10), fbk A|B on|off, gain A|B N (0..30), level A|B N|auto, quit\n"
    "With --count, an action goes to every receiver, or to one when it starts with\n"
    "the receiver's number (1..N), name or address: \"3 preset A 4\", \"RX0002 fbk B on\".\n"
    "It runs until quit, SIGINT or SIGTERM (end of input alone does not stop it).\n\n"
    "Options:\n"
    "  --address ADDR      loopback address to bind (default 127.0.0.2)\n"
    "  --port N            link port (default 39030)\n"
    "  --count N           run N receivers on consecutive addresses from --address,\n"
    "                      named RX0001, RX0002, ... unless --name is given\n"
    "  --state FILE.dat    start from a 4436-byte preset file\n"
    "  --name TEXT         receiver name, seven characters\n"
    "  --model TEXT        receiver model, seven characters\n"
    "  --loss P            drop incoming datagrams with probability P (0..1)\n"
    "  --seed N            seed of the loss draw (default 1)\n"
    "  --ack-every N       acknowledge only every N-th copy of a band command\n"
    "  --silent            answer nothing\n"
    "  --no-reports        never send level reports\n"
    "  --split-replies     send discovery replies in two datagrams\n"
    "  --join-replies      send two copies of a discovery reply in one datagram\n"
    "  --garbage           put stray characters and a '#' before discovery replies\n"
    "  --fail-block K      do not answer update block K\n"
    "  --corrupt-block K   damage update block K as it arrives\n"
    "  --image-out FILE    write each received firmware image to FILE\n"
    "  --help              this text\n";

bool ParseLong(const std::string& text, long low, long high, long& out) {
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && out >= low && out <= high;
}

int Usage(const std::string& why) {
  std::fprintf(stderr, "km730s-sim: %s (see --help)\n", why.c_str());
  return 2;
}

// Options that take a value; false with a reason for a bad one.
bool ApplyValue(const std::string& name, const std::string& value, SimulatorOptions& o, std::string& why) {
  long n = 0;
  if (name == "--address") {
    o.address = value;
  } else if (name == "--port") {
    if (!ParseLong(value, 1, 65535, n)) return why = "--port takes 1 to 65535", false;
    o.port = static_cast<uint16_t>(n);
  } else if (name == "--state") {
    o.stateFile = value;
  } else if (name == "--name") {
    o.name = value;
  } else if (name == "--model") {
    o.model = value;
  } else if (name == "--loss") {
    char* end = nullptr;
    o.lossProbability = std::strtod(value.c_str(), &end);
    if (*end != '\0' || !(o.lossProbability >= 0.0 && o.lossProbability <= 1.0)) {
      return why = "--loss takes 0 to 1", false;
    }
  } else if (name == "--seed") {
    if (!ParseLong(value, 0, 0xFFFFFFFFL, n)) return why = "--seed takes a non-negative number", false;
    o.seed = static_cast<uint32_t>(n);
  } else if (name == "--ack-every") {
    if (!ParseLong(value, 1, 1000, n)) return why = "--ack-every takes 1 to 1000", false;
    o.ackEvery = static_cast<int>(n);
  } else if (name == "--fail-block" || name == "--corrupt-block") {
    if (!ParseLong(value, 0, 4095, n)) return why = name + " takes 0 to 4095", false;
    (name == "--fail-block" ? o.failBlock : o.corruptBlock) = static_cast<int>(n);
  } else if (name == "--image-out") {
    o.imageOut = value;
  } else {
    return why = "unknown option " + name, false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  SimulatorOptions options;
  long count = 1;
  bool nameGiven = false;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (a == "--count") {
      if (i + 1 >= args.size() || !ParseLong(args[++i], 1, SimulatorGroup::kMaxCount, count)) {
        return Usage("--count takes 1 to " + std::to_string(SimulatorGroup::kMaxCount));
      }
      continue;
    }
    if (a == "--silent") options.silent = true;
    else if (a == "--no-reports") options.noReports = true;
    else if (a == "--split-replies") options.splitReplies = true;
    else if (a == "--join-replies") options.joinReplies = true;
    else if (a == "--garbage") options.garbage = true;
    else {
      static const char* const kValued[] = {"--address", "--port", "--state", "--name", "--model", "--loss",
                                            "--seed", "--ack-every", "--fail-block", "--corrupt-block",
                                            "--image-out"};
      if (std::find(std::begin(kValued), std::end(kValued), a) == std::end(kValued)) {
        return Usage("unknown option " + a);
      }
      if (i + 1 >= args.size()) return Usage(a + " needs a value");
      nameGiven = nameGiven || a == "--name";
      std::string why;
      if (!ApplyValue(a, args[++i], options, why)) return Usage(why);
    }
  }

  std::string why;
  const auto receivers = PlanReceivers(options, static_cast<int>(count), nameGiven, &why);
  if (!receivers) return Usage(why);
  return RunSimulators(*receivers);
}
