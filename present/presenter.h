// The seam between the chart and whatever shows it. A presenter is chosen
// once at start-up; the drawing code never knows which one runs.
//
// Adding a presenter. The frame loop ends every frame in PresenterIo, which
// calls present() with the finished 640 x 200 picture of colour numbers and
// takes the key it returns; that one call is all a presenter is asked. Take
// a presenter for the Linux console through KMS as the example:
//
// - It lives in a folder of its own under present/ (present/kms/), one
//   library linking pelmorin_present and the system's libraries (libdrm),
//   so that nothing of the device reaches the core or the other presenters.
// - It is opened by a function of the folder's, as the others are
//   (openTerminalPresenter, openWindowPresenter): that is where it opens the
//   device, finds a screen and its mode, sets up its buffers and takes the
//   keyboard (the console's tty in raw mode). Everything that can fail is
//   found there, and it returns nullptr with one line saying why, which the
//   program prints; a presenter never fails halfway through a run.
// - present() takes the picture at the end of the frame: it scales it into
//   its buffer (only the changed spans, as the window draws them), shows
//   it, waits out the pace (a
//   FramePacer, or the device's own vertical blank where it reports one),
//   and hands back the oldest key from a KeyQueue, decoded as the terminal
//   decodes them. It returns no later than the frame's deadline, and sooner
//   once Escape or a stop signal has come, so that the chart ends at once.
// - endRequested() says the run should end for a reason other than a key:
//   the device lost, the tty gone. close() puts back everything it changed
//   (the screen's mode, the console's text mode and its keyboard) and is
//   safe to call twice; the program calls it on every way out, and a
//   presenter that owns a terminal or a console also puts it back from the
//   crash and signal handlers (see present/terminal/session.h).
// - The program chooses it in program/display_choice.cpp, from a word of
//   --display (options/option_values.cpp, the help text and the manual
//   page); the recording and the snapshot need nothing of it, as they wrap
//   or read the picture, not the presenter.
// - Its tests sit beside its code: what can be decided without the device
//   (layout, pace, keys) as unit tests, the device itself where CI can give
//   it one.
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
