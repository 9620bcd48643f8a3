// Holds the terminal for the length of a run: raw input, the alternate
// screen, a hidden cursor and no auto-wrap, all put back in reverse order on
// every way out, including signals and crashes. One session at a time.
//
// Raw mode keeps ISIG, so Ctrl+C, Ctrl+Z and Ctrl+\ reach us as signals, the
// same as when they are sent from outside, and are handled in one place.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace pelmorin {

struct TerminalSize {
  int columns = 0;  // 0 when the terminal does not say
  int rows = 0;
};

// The bytes that undo the session's screen modes, newest first.
inline constexpr std::string_view terminalLeaveSequence =
    "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

class TerminalSession {
 public:
  // Takes over the terminal on standard input and output; nullptr and an
  // error when either is not a terminal or another session holds it.
  static std::unique_ptr<TerminalSession> open(std::string& error);

  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession();

  // Puts the terminal and the signal handlers back; safe to call twice.
  void close();

  // Writes everything, across partial writes and interruptions; false (and
  // gone() true from then on) when the terminal has gone away.
  bool write(std::string_view bytes);
  bool gone() const { return gone_; }

  TerminalSize size() const;

  enum class Wait { input, timeout, signal, closed };
  // Waits up to `timeout` for input, appending what it reads to `bytes`.
  // Returns early on a signal; `closed` once standard input has ended.
  Wait waitForInput(std::chrono::nanoseconds timeout, std::string& bytes);
  bool inputClosed() const { return inputClosed_; }

  // The first of SIGINT, SIGTERM and SIGHUP to arrive; 0 when none has.
  int endingSignal() const;

  // Each reports whether its signal came since it was last asked.
  bool takeResize();
  bool takeSuspend();
  bool takeContinue();

  // Hands the terminal back as it was, stops until continued, then takes
  // it over again (the screen then needs drawing in full).
  void suspend();

  // Takes the terminal over again after something else may have changed it.
  void reenter();

 private:
  TerminalSession() = default;
  bool enter();
  void leave();

  bool open_ = false;
  bool gone_ = false;
  bool inputClosed_ = false;
  int endingSignal_ = 0;  // kept once closed
};

}  // namespace pelmorin
