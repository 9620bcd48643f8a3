// Waits until a spawned chart has its own handler for a signal in place:
// from then on the signal ends it the documented way, not by the default
// action the forked test had before its exec.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace pelmorin::testing {

inline std::string procField(pid_t pid, const std::string& file, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return line.substr(field.size());
  return {};
}

inline bool catching(pid_t pid, int signal) {
  if (procField(pid, "status", "Name:\t") != "pelmorin-chart") return false;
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
