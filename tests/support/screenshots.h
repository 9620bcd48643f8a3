// Test support: programs run on a virtual display of the test's own, and
// screenshots of it, for checking what real terminal emulators show. Header
// only, for tests.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/virtual_display.h"

namespace pelmorin::testing {

// A started program: ended (SIGTERM, then SIGKILL) when this goes.
class Process {
 public:
  Process() = default;
  // Runs `arguments` with these variables set on top of ours; its output
  // goes to /dev/null.
  Process(const std::vector<std::string>& arguments,
          const std::vector<std::pair<std::string, std::string>>& environment) {
    pid_ = fork();
    if (pid_ != 0) return;
    setpgid(0, 0);  // its own group, so that ending it ends what it started
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  Process(Process&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  ~Process() { stop(); }

  pid_t pid() const { return pid_; }

  // Its exit status once it has ended within `timeout`.
  std::optional<int> waitFor(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    if (!waitFor(std::chrono::seconds(3))) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// The processes `pid` started that still run.
inline std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::FILE* file = std::fopen(
      ("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children").c_str(), "r");
  if (file == nullptr) return children;
  for (int child; std::fscanf(file, "%d", &child) == 1;) children.push_back(child);
  std::fclose(file);
  return children;
}

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A binary PPM (P6, eight bits a channel), as ImageMagick writes one.
inline std::optional<RgbImage> parsePpm(const std::string& data) {
  // "P6 width height 255" and a single white-space byte, then the pixels.
  std::size_t at = 0;
  std::vector<int> header;
  std::string magic;
  while (header.size() < 3 && at < data.size()) {
    while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    if (at < data.size() && data[at] == '#') {
      while (at < data.size() && data[at] != '\n') ++at;
      continue;
    }
    std::string token;
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at])))
      token += data[at++];
    if (magic.empty()) magic = token;
    else header.push_back(std::atoi(token.c_str()));
  }
  if (magic != "P6" || header.size() != 3 || header[2] != 255) return std::nullopt;
  ++at;
  RgbImage image;
  image.width = header[0];
  image.height = header[1];
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  if (data.size() < at + 3 * count) return std::nullopt;
  image.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto byte = [&](std::size_t k) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 3 * i + k]));
    };
    image.pixels[i] = byte(0) << 16 | byte(1) << 8 | byte(2);
  }
  return image;
}

// What the whole display shows now.
inline std::optional<RgbImage> screenshot(const VirtualDisplay& display) {
  const auto [status, data] = display.run("import -window root -depth 8 ppm:- 2>/dev/null");
  if (status != 0) return std::nullopt;
  return parsePpm(data);
}

}  // namespace pelmorin::testing
