// The offline commands of km730s-ctl: message frames, curves and preset files.
// None of them touches the network.
#include <cctype>
#include <cstdio>
#include <string>

#include "cli/CliCommand.h"
#include "cli/OfflineSupport.h"
#include "link/Frame.h"

namespace km730s::cli {
namespace {

using offline::Failure;
using offline::UsageError;

int RunFrame(const std::vector<std::string>& args, const GlobalOptions&) {
  if (args.empty()) return UsageError("frame needs a LETTER");
  const std::string& letter = args[0];
  if (letter.size() != 1 || !std::isupper(static_cast<unsigned char>(letter[0])))
    return UsageError("frame: LETTER must be one uppercase letter A-Z");
  MessageBuilder builder(letter[0]);
  for (std::size_t i = 1; i < args.size(); ++i) builder.Field(args[i]);
  std::printf("%s\n", builder.Finish().c_str());
  return kExitOk;
}

// Why a message does not validate, in the order the check runs.
std::string RejectReason(const std::string& message) {
  if (message.empty() || message.front() != '%') return "no start mark \"%\"";
  if (message.size() < 2 || message.back() != '#') return "no end mark \"#\"";
  const std::string work = message.substr(0, message.size() - 1);
  if (work.size() < 5) return "too short for a checksum";
  char expected[8];
  std::snprintf(expected, sizeof expected, "%04X",
                unsigned{ComputeCrc16(std::string_view(work).substr(0, work.size() - 4))});
  return "checksum " + work.substr(work.size() - 4) + " does not match " + expected;
}

int RunCheck(const std::vector<std::string>& args, const GlobalOptions&) {
  if (args.size() != 1) return UsageError("check takes exactly one MESSAGE");
  const auto inner = ValidateMessage(args[0]);
  if (!inner) return Failure("invalid message: " + RejectReason(args[0]));
  std::printf("%s\n", inner->c_str());
  return kExitOk;
}

const CliCommand kOfflineCommands[] = {
    {"frame", "LETTER [FIELD ...]",
     "print the complete message: \"%\", the letter, each field followed by \",\", the checksum, \"#\"", RunFrame},
    {"check", "MESSAGE", "print the inner text of MESSAGE and exit 0 if its frame and checksum are valid, else exit 1",
     RunCheck},
    {"curve", "--band FREQ,GAIN,Q,TYPE [--band ...] | --dat FILE --channel A|B --preset 1..10",
     "print the summed response of up to 7 bands as 241 lines FREQUENCY<TAB>DB "
     "(FREQ 20..20000 Hz, GAIN -15..15 dB, Q 0.2..20.0, TYPE PARA, LSHF or HSHF)",
     offline::RunCurve},
    {"dat", "show FILE [--json] | factory FILE",
     "show: print a preset file as stored (--json: one JSON object); "
     "factory: write the factory state, reference files included, to FILE",
     offline::RunDat},
};

}  // namespace

std::span<const CliCommand> OfflineCommands() { return kOfflineCommands; }

}  // namespace km730s::cli
