// The seam between the chart and whatever shows it. A presenter is chosen
// once at start-up; the drawing code never knows which one runs.
#pragma once

#include <memory>
#include <string>

#include "options/option_values.h"
#include "platform/picture.h"

namespace pelmorin {

struct PresenterOptions {
  // Frames per second to pace to; 0 means the presenter's own default (the
  // display's refresh for a window, 60 for a terminal), infinity means none.
  double framesPerSecond = 0;
  bool windowed = false;  // window: start in a window, not full-screen
  // Terminal: how the picture is drawn and which characters it may use.
  Graphics graphics = Graphics::automatic;
  Charset charset = Charset::automatic;
  std::string title;  // the window's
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

  // Why the display went away (the terminal hung up), as one line; "" while
  // it is there. The chart then ends with status 1.
  virtual std::string displayLost() const { return {}; }

  // Puts back everything the presenter changed; safe to call twice.
  virtual void close() {}
};

}  // namespace pelmorin
