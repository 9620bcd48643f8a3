// Waits until a spawned chart has its own handler for a signal in place:
// from then on the signal ends it the documented way, not by the default
// action the forked test had before its exec.
#pragma once

#include <string.h>
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/chart_command.h"

namespace pelmorin::testing {

inline std::string procField(pid_t pid, const std::string& file, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return line.substr(field.size());
  return {};
}

// An emulator catches every signal whose default ends a process from its own
// start, to pass them on to the program it runs, so /proc cannot tell when
// the chart's handler is in place; its log of the chart's system calls can.
inline bool catchingEmulated(pid_t pid, int signal) {
  std::ifstream log(emulatorLogOf(pid));
  const std::string call = std::string("rt_sigaction(SIG") + sigabbrev_np(signal) + ",0x";
  for (std::string line; std::getline(log, line);)
    if (line.find(call) != std::string::npos && line.find(") = 0") != std::string::npos)
      return true;
  return false;
}

inline bool catching(pid_t pid, int signal) {
  if (!chartIsRunning(pid)) return false;
  if (emulated()) return catchingEmulated(pid, signal);
  const std::string caught = procField(pid, "status", "SigCgt:\t");
  return !caught.empty() && (std::stoull(caught, nullptr, 16) >> (signal - 1) & 1) != 0;
}

inline bool waitUntilCatching(pid_t pid, int signal, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!catching(pid, signal)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace pelmorin::testing
