// The seam between the chart and whatever shows it. A presenter is chosen
// once at start-up; the drawing code never knows which one runs.
#pragma once

#include <memory>
#include <string>

#include "platform/picture.h"

namespace pelmorin {

// Terminal: how the picture is drawn (an image protocol or characters) and
// which characters the cell picture may use; automatic asks the terminal.
enum class TerminalGraphics { automatic, kitty, sixel, cells };
enum class TerminalCharset { automatic, ascii, blocks, quadrants, sextants };

struct PresenterOptions {
  // Frames per second to pace to; 0 means the presenter's own default (the
  // display's refresh for a window, 60 for a terminal), infinity means none.
  double framesPerSecond = 0;
  bool windowed = false;  // window: start in a window, not full-screen
  TerminalGraphics graphics = TerminalGraphics::automatic;
  TerminalCharset charset = TerminalCharset::automatic;
  std::string title = "pelmorin chart northern hemisphere";
};

class Presenter {
 public:
  virtual ~Presenter() = default;

  // Shows the picture, waits out the rest of the frame's pace, and returns
  // the oldest waiting key: "" when none, "\x1b" for Escape, one character for
  // keys with a code, "\0" plus one byte for keys without one.
  virtual std::string present(const Picture& picture) = 0;

  // True once the chart was asked to end other than by a key (window closed,
  // a signal, the terminal gone); the frame loop then ends after this frame.
  virtual bool endRequested() const { return false; }

  // The signal that asked for the end, to re-raise once everything is put
  // back; 0 when none did.
  virtual int endingSignal() const { return 0; }

  // Puts back everything the presenter changed; safe to call twice.
  virtual void close() {}
};

}  // namespace pelmorin
