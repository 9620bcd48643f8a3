// Whether this test process runs under qemu's user-mode emulator, as a cross
// build's tests do: /proc names the emulator's process, not ours.
#pragma once

#include <fstream>
#include <string>

namespace pelmorin::testing {

inline bool underEmulator() {
  std::ifstream status("/proc/self/status");
  std::string line;
  std::getline(status, line);
  return line.rfind("Name:\tqemu-", 0) == 0;
}

}  // namespace pelmorin::testing
