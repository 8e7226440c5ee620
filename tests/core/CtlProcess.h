/*
 * Each Ctl call makes its own temporary folder, sends both streams to files there, waits for the
 * program and reads the files back before the folder goes. Quote lets arguments, even empty ones,
 * pass the shell unchanged.
 */
#pragma once
// Runs the built km730s-ctl (KM730S_CTL_PATH) through the shell with its
// standard output and error collected.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TempDir.h"

namespace km730s::testing {

struct CtlResult {
  int code = -1;
  std::string out, err;
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  // A quote closes the string, is escaped, and reopens it: a'b becomes 'a'\''b'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline CtlResult Ctl(const std::vector<std::string>& args) {
  TempDir dir;
  std::string command = Quote(KM730S_CTL_PATH);
  for (const std::string& a : args) command += " " + Quote(a);
  command += " >" + Quote(dir.File("out")) + " 2>" + Quote(dir.File("err")) + " </dev/null";
  const int status = std::system(command.c_str());
  CtlResult run;
  // An abnormal end gives -1, which no exit code equals.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const auto out = ReadBytes(dir.File("out")), err = ReadBytes(dir.File("err"));
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  return run;
}

}  // namespace km730s::testing
