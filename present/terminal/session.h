// Holds the terminal for the length of a run: raw input, the alternate
// screen, a hidden cursor and no auto-wrap, all put back in reverse order on
// every way out, including signals and crashes. One session at a time.
//
// Raw mode keeps ISIG, so Ctrl+C, Ctrl+Z and Ctrl+\ reach us as signals, the
// same as when they are sent from outside, and are handled in one place.
//
// Output goes through a descriptor of its own that never blocks, in an
// OutputBuffer: what the terminal cannot take yet waits there.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "present/terminal/output_buffer.h"

namespace pelmorin {

struct TerminalSize {
  int columns = 0;  // 0 when the terminal does not say
  int rows = 0;
  int pixelWidth = 0;  // the text area in pixels; 0 when the terminal does not say
  int pixelHeight = 0;
};

// The bytes that take the terminal over, and those that undo it, newest first.
// What the chart drew is cleared before the alternate screen is left, so
// that a terminal without one (GNU screen by default) is left blank, the
// cursor at the top for the prompt.
inline constexpr std::string_view terminalEnterSequence = "\x1b[?1049h\x1b[?25l\x1b[?7l";
inline constexpr std::string_view terminalLeaveSequence =
    "\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l";
// Written before the leave sequence when output ended in the middle of a
// frame: ends any string (an image) and the synchronized update.
inline constexpr std::string_view cutFrameEnd = "\x1b\\\x1b[?2026l";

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

  // Writes everything, after whatever waits, across partial writes and
  // interruptions; false (and gone() true from then on) when the terminal
  // has gone away or took nothing for a second.
  bool write(std::string_view bytes);
  // Adds bytes behind whatever waits and writes what the terminal takes
  // now, without waiting; the rest goes out during waitForInput.
  void send(std::string_view bytes);
  std::size_t waitingBytes() const { return output_.waitingBytes(); }
  // Drops what waits to be written (a frame's rest, with its query): the
  // frame is ended where it stands when the terminal is put back.
  void dropWaiting();
  bool gone() const { return output_.gone(); }

  TerminalSize size() const;

  enum class Wait { input, timeout, signal, closed, sent };
  // When input is read: as soon as it comes, or only once the wait is over
  // (so that an answer nobody waits for costs no wake-up of its own).
  enum class Reading { atOnce, atTheEnd };
  // Waits up to `timeout` for input, appending what it reads to `bytes`,
  // while writing what waits; `sent` once the last of it is written. Returns
  // early on a signal; `closed` once standard input has ended.
  Wait waitForInput(std::chrono::nanoseconds timeout, std::string& bytes,
                    Reading reading = Reading::atOnce);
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
  // Reads what input waits, without waiting for more.
  Wait readInput(std::string& bytes);
  // Writes what waits until the terminal stops taking it; false when it
  // has gone.
  bool writeWaiting();
  // Whether an ending signal has come since this was asked.
  static OutputBuffer::EndAsked endAskedSinceNow();

  bool open_ = false;
  bool inputClosed_ = false;
  bool frameCut_ = false;  // dropWaiting() cut a frame short
  int endingSignal_ = 0;   // kept once closed
  OutputBuffer output_;
  bool ownOutputFd_ = false;
  int inputFd_ = -1;
  bool ownInputFd_ = false;
};

}  // namespace pelmorin
