// Test support: the chart's own frame loop in miniature over the terminal
// presenter, to run in a child on the pty harness's terminal.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <string>

#include "platform/picture.h"
#include "present/terminal/presenter.h"
#include "tests/support/pty_harness.h"
#include "tests/support/terminal_screen.h"

namespace pelmorin::testing {

// Exit codes of the frame loop below.
constexpr int endedByEscape = 0;
constexpr int endedByRequest = 1;
constexpr int couldNotOpen = 90;

inline Picture testPicture() {
  Picture picture;
  for (int y = 0; y < screenHeight; ++y) picture.at(321, y) = 14;  // a thin line down the middle
  return picture;
}

inline void report(int fd, const std::string& text) {
  [[maybe_unused]] const ssize_t sent = write(fd, text.data(), text.size());
}

// The chart's own loop in miniature: present until Escape or an end request,
// put everything back, and re-raise the signal that asked for the end. Each
// key but Escape is reported as its bytes in hex on a line.
inline int frameLoop(int reportFd, PresenterOptions options = {}, int frameLimit = -1,
                     bool animate = false) {
  std::string error;
  auto presenter = openTerminalPresenter(options, error);
  if (!presenter) {
    report(reportFd, error);
    return couldNotOpen;
  }
  Picture picture = testPicture();
  int code = endedByRequest;
  for (int frame = 0; frame != frameLimit; ++frame) {
    if (animate) {
      for (int x = 0; x < screenWidth; ++x)
        for (int y = 0; y < screenHeight; y += 8)
          picture.at(x, y) = static_cast<std::uint8_t>(frame % 16);
    }
    const std::string key = presenter->present(picture);
    if (key == "\x1b") {
      code = endedByEscape;
      break;
    }
    if (!key.empty()) {
      std::string line;
      for (const char ch : key) line += std::to_string(static_cast<unsigned char>(ch)) + ' ';
      report(reportFd, line + "\n");
    }
    if (presenter->endRequested()) break;
  }
  presenter->close();
  if (const int signal = presenter->endingSignal(); signal != 0) {
    std::signal(signal, SIG_DFL);
    raise(signal);
  }
  return code;
}

// What a terminal of the child's persona shows after all its output so far.
inline TerminalScreen screenAfter(const PtyChild& child, int columns, int rows) {
  const TerminalPersona& p = child.persona;
  TerminalScreen screen(columns, rows, std::max(1, p.cellWidth), std::max(1, p.cellHeight));
  screen.feed(child.output);
  return screen;
}

}  // namespace pelmorin::testing
