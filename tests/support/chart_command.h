// How the tests start the chart's binary: directly, or on a cross build
// through the emulator that runs the target's programs here
// (PELMORIN_CHART_EMULATOR, its words separated by blanks; empty natively).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pelmorin::testing {

inline std::vector<std::string> emulatorWords() {
  std::istringstream words(PELMORIN_CHART_EMULATOR);
  std::vector<std::string> list;
  for (std::string word; words >> word;) list.push_back(word);
  return list;
}

inline bool emulated() { return !emulatorWords().empty(); }

// The emulator, then the binary, then the arguments.
inline std::vector<std::string> chartCommand(const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> command = emulatorWords();
  command.push_back(PELMORIN_CHART_BINARY);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

// Whether the process has become the chart, not still the test's child before
// its exec: its command line starts with chartCommand(). (Under an emulator
// both are the emulator's process, by one name.)
inline bool chartIsRunning(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  const std::vector<std::string> command = chartCommand();
  std::string word;
  for (const std::string& expected : command)
    if (!std::getline(in, word, '\0') || word != expected) return false;
  return true;
}

// An emulator's own system call log of the chart whose process is `pid`, for
// what /proc cannot tell under emulation (see signal_ready.h); "" natively.
inline std::string emulatorLogOf(int pid) {
  if (!emulated()) return {};
  return "/tmp/pelmorin-emulated-" + std::to_string(pid) + ".log";
}

// In a forked child about to exec the chart: under qemu's user-mode
// emulators, which read these, every system call of the chart is logged to
// emulatorLogOf(its pid).
inline void logEmulatedCalls() {
  if (!emulated()) return;
  setenv("QEMU_LOG", "strace", 1);
  setenv("QEMU_LOG_FILENAME", "/tmp/pelmorin-emulated-%d.log", 1);
}

inline void logNoEmulatedCalls() {
  unsetenv("QEMU_LOG");
  unsetenv("QEMU_LOG_FILENAME");
}

// The log of an ended chart, once nothing needs it.
inline void removeEmulatorLog(int pid) {
  if (emulated()) std::remove(emulatorLogOf(pid).c_str());
}

}  // namespace pelmorin::testing
