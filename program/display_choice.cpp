/*
 * Opens the presenter that the display option asks for. A display named outright is the only one
 * tried, and its failure goes back to the caller; the automatic choice falls from window to
 * console to terminal. `chosen` moves along with the attempts, so that on success it names the
 * display that was opened.
 */
#include "program/display_choice.h"

#include <unistd.h>

#include "app/frame_loop.h"
#include "present/headless_presenter.h"
#include "present/kms/presenter.h"
#include "present/terminal/presenter.h"
#include "present/window/presenter.h"
#include "process/stop_signals.h"

namespace pelmorin {

std::unique_ptr<Presenter> openPresenter(const ChartOptions& o, Display& chosen,
                                         const std::function<void(int)>& lastWord,
                                         std::string& error) {
  PresenterOptions p;
  p.framesPerSecond = o.framesPerSecond;
  p.windowed = o.windowed;
  p.graphics = o.graphics;
  p.charset = o.charset;
  p.title = chartTitle;
  chosen = o.display;
  if (chosen == Display::window) {
    // The guard lives until the return value is made, so it covers the whole attempt to connect.
    EndAtOnceOnStop hung(lastWord);
    return openWindowPresenter(p, error);
  }
  if (chosen == Display::terminal) return openTerminalPresenter(p, error);
  if (chosen == Display::kms) return openKmsPresenter(p, error);
  if (chosen == Display::headless) return openHeadlessPresenter(p);
  std::string windowError;
  {
    EndAtOnceOnStop hung(lastWord);
    if (windowDisplayReachable()) {
      chosen = Display::window;
      if (auto window = openWindowPresenter(p, windowError)) return window;
    } else {
      windowError = namedDisplay().empty() ? std::string(noDisplayNamed)
                                           : "no window can be opened on " + namedDisplay();
    }
  }
  // On a console with no desktop, its screen where it can be had; the
  // terminal otherwise, as before.
  if (consoleWithoutDesktop()) {
    // Dropped on failure: the terminal may still do, and the last error tells only of the window.
    std::string consoleError;
    if (auto console = openKmsPresenter(p, consoleError)) {
      chosen = Display::kms;
      return console;
    }
  }
  if (isatty(STDOUT_FILENO)) {
    chosen = Display::terminal;
    return openTerminalPresenter(p, error);
  }
  // With a display :0 out of reach this begins "no window can be opened on :0, and standard output
  // is not a terminal".
  error = windowError +
          ", and standard output is not a terminal; use --display=headless to run without "
          "showing the chart";
  return nullptr;
}

}  // namespace pelmorin
