// A virtual X display of a test's own (Xvfb, with a window manager when
// asked), and the X tools a test drives it with.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "tests/support/process.h"
#include "tests/support/run_program.h"

namespace pelmorin::testing {

inline bool commandExists(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

class VirtualDisplay {
 public:
  // A screen of this size and depth; nullptr when Xvfb is not installed or
  // does not start. The server picks a free display number itself.
  static std::unique_ptr<VirtualDisplay> start(int width, int height, int depth,
                                               bool windowManager = false) {
    if (!commandExists("Xvfb")) return nullptr;
    int ready[2];
    if (pipe(ready) != 0) return nullptr;
    const std::string screen =
        std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    // Without -noreset the server resets when its last client leaves and
    // refuses the next one meanwhile, as if the display were not there.
    Process server({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen,
                    "-nolisten", "tcp", "-noreset"});
    close(ready[1]);
    // The server writes its display number once it takes connections.
    std::string number;
    char ch;
    while (read(ready[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(ready[0]);
    auto display =
        std::unique_ptr<VirtualDisplay>(new VirtualDisplay(std::move(server), ":" + number));
    if (number.empty()) return nullptr;
    if (windowManager && !display->startWindowManager()) return nullptr;
    return display;
  }

  const std::string& name() const { return name_; }
  Environment environment() const { return {{"DISPLAY", name_}, {"SDL_AUDIODRIVER", "dummy"}}; }

  // Runs a shell command on this display; its status and standard output.
  std::pair<int, std::string> run(const std::string& command) const {
    const std::string line = "DISPLAY=" + name_ + " " + command;
    std::FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return {-1, {}};
    std::string output;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      output.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  }

  // The id of the first visible window of that name, once there is one;
  // "" when none comes within the time. Searched again and again rather than
  // with xdotool's --sync: its search dies of BadWindow when any window goes
  // away while it walks the tree, as SDL's first window does where it is made
  // again for the renderer.
  std::string waitForWindow(const std::string& title, int seconds = 20) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
      const auto [status, ids] =
          run("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null");
      if (status == 0 && !ids.empty()) return ids.substr(0, ids.find('\n'));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return {};
  }

  // The server ends, as when the display goes away under its clients.
  void stopServer() { server_.stop(); }

 private:
  VirtualDisplay(Process server, std::string name)
      : server_(std::move(server)), name_(std::move(name)) {}

  // Starts openbox and waits until it manages the screen.
  bool startWindowManager() {
    if (!commandExists("openbox")) return false;
    windowManager_ = Process({"openbox", "--sm-disable"}, {{"DISPLAY", name_}});
    for (int i = 0; i < 200; ++i) {
      // Among the last things it sets while it starts.
      if (run("xprop -root _NET_WORKAREA 2>/dev/null").second.find(" = ") != std::string::npos)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  Process server_;
  Process windowManager_;  // ended first
  std::string name_;
};

}  // namespace pelmorin::testing
