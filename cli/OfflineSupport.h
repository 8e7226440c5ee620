#pragma once
// Helpers shared by the offline commands of km730s-ctl.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliCommand.h"
#include "eq/EqModel.h"

namespace km730s::cli::offline {

// Print "km730s-ctl: MESSAGE" on stderr and return the exit code.
int UsageError(const std::string& message);  // kExitUsage
int Failure(const std::string& message);     // kExitFailure
void Warn(const std::string& message);

// Whole decimal number with an optional sign and nothing else.
std::optional<long> ParseWhole(std::string_view text);
// A number with at most one decimal, in tenths ("0.7" -> 7, "2" -> 20).
std::optional<long> ParseTenths(std::string_view text);

// The factory state of the model (start-up initialisation, no reference files).
EqModel FactoryModel();

// Lays a preset file over the model, warning on stderr when it is short.
// Returns kExitOk, or kExitFailure after printing the reason.
int OpenForShow(EqModel& model, const std::string& path);

// Folder of the running executable, or "" when it cannot be found.
std::string ExecutableDir();

// The curve and dat commands, from their own files.
void AddCurveCommand(CommandSet& set);
void AddDatCommands(CommandSet& set);

}  // namespace km730s::cli::offline
