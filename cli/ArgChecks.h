#pragma once
// Checks of command-line values. Each failure names the allowed values (CLI11
// puts the argument's name in front), and a whole number is passed on in plain
// decimal, so "010" means ten and never eight.
#include <CLI/CLI.hpp>
#include <initializer_list>
#include <string>

namespace km730s::cli {

// A whole number from low to high.
CLI::Validator WholeIn(long low, long high, const std::string& unit = {});
// Seconds as a decimal fraction, from low (included or not) to high.
CLI::Validator SecondsIn(double low, double high, bool lowIncluded = true);
// A number with at most one decimal from low to high ("0.2" to "20.0").
CLI::Validator TenthsIn(long lowTenths, long highTenths);
// One of the words, any case; passed on as written in the list.
CLI::Validator OneOf(std::initializer_list<const char*> words);
// A dotted IPv4 address.
CLI::Validator Ipv4Text();

}  // namespace km730s::cli
