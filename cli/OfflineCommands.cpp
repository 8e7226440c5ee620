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

struct FrameArgs {
  std::string letter;
  std::vector<std::string> fields;
};

int RunFrame(const FrameArgs& args, const GlobalOptions&) {
  // Index 0 is the whole letter: UppercaseLetter has already refused text that is not exactly one
  // character.
  MessageBuilder builder(args.letter[0]);
  for (const std::string& field : args.fields) builder.Field(field);
  std::printf("%s\n", builder.Finish().c_str());
  return kExitOk;
}

CLI::Validator UppercaseLetter() {
  return CLI::Validator(
      [](const std::string& text) -> std::string {
        // An empty result accepts the text, anything else is the error shown. The cast keeps
        // isupper defined for bytes above 127, which a signed char would pass as negative numbers.
        if (text.size() == 1 && std::isupper(static_cast<unsigned char>(text[0]))) return {};
        return "takes one uppercase letter A-Z, not \"" + text + "\"";
      },
      "A-Z");
}

// Why a message does not validate, in the order the check runs.
std::string RejectReason(const std::string& message) {
  if (message.empty() || message.front() != '%') return "no start mark \"%\"";
  if (message.size() < 2 || message.back() != '#') return "no end mark \"#\"";
  // Drops the "#", which leaves the "%", the inner text and four checksum digits. The checksum is
  // computed over everything before those digits, the "%" included.
  const std::string work = message.substr(0, message.size() - 1);
  // Five is the "%" plus four digits; a shorter text would make size() - 4 below take in the start
  // mark or wrap around.
  if (work.size() < 5) return "too short for a checksum";
  char expected[8];
  // Padded to four digits, so a checksum of 0x1F is shown as 001F.
  std::snprintf(expected, sizeof expected, "%04X",
                unsigned{ComputeCrc16(std::string_view(work).substr(0, work.size() - 4))});
  return "checksum " + work.substr(work.size() - 4) + " does not match " + expected;
}

struct CheckArgs {
  std::string message;
};

int RunCheck(const CheckArgs& args, const GlobalOptions&) {
  const auto inner = ValidateMessage(args.message);
  // RejectReason only explains a refusal that ValidateMessage has already made: when no earlier
  // test fits, it blames the checksum without comparing it.
  if (!inner) return Failure("invalid message: " + RejectReason(args.message));
  std::printf("%s\n", inner->c_str());
  return kExitOk;
}

}  // namespace

void AddOfflineCommands(CommandSet& set) {
  set.Add<FrameArgs>("frame", "LETTER [FIELD ...]",
                     "print the complete message: \"%\", the letter, each field followed by \",\", the checksum, \"#\"",
                     RunFrame, [](CLI::App& c, FrameArgs& a) {
                       c.add_option("LETTER", a.letter, "the message letter")->required()->check(UppercaseLetter());
                       // Not required, so a message may consist of the letter alone, with no
                       // fields between it and the checksum.
                       c.add_option("FIELD", a.fields, "the fields, in order");
                     });
  set.Add<CheckArgs>("check", "MESSAGE",
                     "print the inner text of MESSAGE and exit 0 if its frame and checksum are valid, else exit 1",
                     RunCheck, [](CLI::App& c, CheckArgs& a) {
                       c.add_option("MESSAGE", a.message, "a whole message, \"%\" to \"#\"")->required();
                     });
  offline::AddCurveCommand(set);
  offline::AddDatCommands(set);
}

}  // namespace km730s::cli
