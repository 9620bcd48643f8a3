// Test support: a virtual X display of the test's own (Xvfb), programs run
// on it, and screenshots of it, for checking what real terminal emulators
// show. Header only, for tests.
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

namespace pelmorin::testing {

// Whether a program of this name is on the PATH.
inline bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', at), folders.size());
    if (access((folders.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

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

// An Xvfb display that the test started, on a number it found free.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(int width = 1280, int height = 1024) {
    int numberPipe[2];
    if (pipe(numberPipe) != 0) return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(numberPipe[1]);
    pid_ = fork();
    if (pid_ == 0) {
      close(numberPipe[0]);
      const int devNull = open("/dev/null", O_RDWR);
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(numberPipe[1]);
    std::string number;
    char ch;
    while (read(numberPipe[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(numberPipe[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  // ":N", or "" when Xvfb did not start.
  const std::string& name() const { return name_; }

  // What the whole display shows now.
  std::optional<RgbImage> screenshot() const {
    const std::string command =
        "import -display " + name_ + " -window root -depth 8 ppm:- 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string data;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      data.append(buffer, n);
    pclose(pipe);
    return parsePpm(data);
  }

 private:
  static std::optional<RgbImage> parsePpm(const std::string& data) {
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

  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace pelmorin::testing
