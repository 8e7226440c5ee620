/*
 * Turns the simulator's command line into a SimCommandLine. The options are bound to the fields of
 * that structure, so parsing fills it directly, and the validators reject or rewrite a text before
 * it is converted. The caller gets an exit code when the program should end, or nothing when it
 * should run.
 */
#include "sim/SimCommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "Version.h"
#include "sim/SimulatorGroup.h"

namespace km730s {
namespace {

constexpr const char* kDescription =
    "km730s-sim: a KM730S receiver on a loopback address.\n"
    "Front-panel actions on standard input: preset A|B N (1..10), fbk A|B on|off, gain A|B N (0..30),\n"
    "level A|B N|auto, quit. With --count, an action goes to every receiver, or to one when it starts with\n"
    "the receiver's number (1..N), name or address: \"3 preset A 4\", \"RX0002 fbk B on\".\n"
    "It runs until quit, SIGINT or SIGTERM (end of input alone does not stop it).";

// A whole number from low to high, passed on in decimal ("010" is ten).
CLI::Validator Whole(long low, long high) {
  // An empty string returned from the function means the text is accepted; any other string is the
  // error message.
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        char* end = nullptr;
        // `end` stops at the first character that is not part of the number, so "12x" is refused
        // instead of being read as 12.
        const long value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || value < low || value > high) {
          return "takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not \"" +
                 text + "\"";
        }
        // The change reaches the option only through transform(); check() tests a text without
        // altering it, so the options below use transform() with this validator.
        text = std::to_string(value);
        return {};
      },
      std::to_string(low) + ".." + std::to_string(high));
}

CLI::Validator Probability() {
  return CLI::Validator(
      [](const std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // Written as a negated range test because strtod also reads "nan": each comparison with it
        // is false, so the negation refuses it, while testing for below 0 or above 1 would let it
        // pass.
        if (text.empty() || *end != '\0' || !(value >= 0.0 && value <= 1.0))
          return "takes a probability from 0 to 1, not \"" + text + "\"";
        return {};
      },
      "0..1");
}

// The options keep references to the fields of `line`, which therefore has to outlive the parse.
// capture_default_str() records a field's value at this moment for the help text, so defaults must
// be set before this runs.
void AddOptions(CLI::App& app, SimCommandLine& line) {
  SimulatorOptions& o = line.options;
  app.add_option("--address", o.address, "loopback address to bind")->capture_default_str()->type_name("ADDR");
  app.add_option("--count", line.count, "run N receivers on consecutive addresses from --address")
      ->transform(Whole(1, SimulatorGroup::kMaxCount))
      ->capture_default_str();
  app.add_option("--port", o.port, "link port")->transform(Whole(1, 65535))->capture_default_str();
  app.add_option("--state", o.stateFile, "start from a 4436-byte preset file")->type_name("FILE.dat");
  app.add_option("--name", o.name, "receiver name, seven characters")->capture_default_str();
  app.add_option("--model", o.model, "receiver model, seven characters")->capture_default_str();
  app.add_option("--loss", o.lossProbability, "drop incoming datagrams with probability P")->check(Probability());
  app.add_option("--seed", o.seed, "seed of the loss draw")->transform(Whole(0, 0xFFFFFFFFL))->capture_default_str();
  app.add_option("--ack-every", o.ackEvery, "acknowledge only every N-th copy of a band command")
      ->transform(Whole(1, 1000));
  app.add_flag("--silent", o.silent, "answer nothing");
  app.add_flag("--no-reports", o.noReports, "never send level reports");
  app.add_flag("--split-replies", o.splitReplies, "send discovery replies in two datagrams");
  app.add_flag("--join-replies", o.joinReplies, "send two copies of a discovery reply in one datagram");
  app.add_flag("--garbage", o.garbage, "put stray characters and a '#' before discovery replies");
  app.add_option("--fail-block", o.failBlock, "do not answer update block K")->transform(Whole(0, 4095));
  app.add_option("--corrupt-block", o.corruptBlock, "damage update block K as it arrives")->transform(Whole(0, 4095));
  app.add_option("--image-out", o.imageOut, "write each received firmware image to FILE")->type_name("FILE");
}

}  // namespace

std::optional<int> ParseSimulatorCommandLine(int argc, char** argv, SimCommandLine& line) {
  CLI::App app(kDescription, "km730s-sim");
  app.set_version_flag("--version", std::string("km730s-sim ") + kVersion);
  AddOptions(app, line);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // Success derives from ParseError, so this handler has to come first, or asking for help would
    // be reported as an error. exit() prints the text and returns the exit code.
    return app.exit(e);  // --help, --version
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "km730s-sim: %s (see km730s-sim --help)\n", e.what());
    return 2;
  }
  // The name alone cannot tell this, since a user may type the default one.
  line.nameGiven = app.count("--name") > 0;
  return std::nullopt;
}

}  // namespace km730s
