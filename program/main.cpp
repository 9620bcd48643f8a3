// pelmorin-chart: options, then a presenter, then the chart until Escape.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "options/messages.h"
#include "program/command_line.h"
#include "program/presenter_io.h"
#include "output/atomic_file.h"
#include "present/headless_presenter.h"
#include "output/png_snapshot.h"
#include "process/quiet_errors.h"
#include "output/recording_presenter.h"
#include "process/stop_signals.h"
#include "present/terminal/presenter.h"
#include "present/window/presenter.h"
#include "present/sound/sdl_tone.h"

namespace pelmorin {
namespace {

std::unique_ptr<Presenter> openPresenter(const ChartOptions& o, Display& chosen,
                                         std::string& error) {
  PresenterOptions p;
  p.framesPerSecond = o.framesPerSecond;
  p.windowed = o.windowed;
  p.graphics = o.graphics;
  p.charset = o.charset;
  p.title = chartTitle;
  chosen = o.display;
  if (chosen == Display::window) return openWindowPresenter(p, error);
  if (chosen == Display::terminal) return openTerminalPresenter(p, error);
  if (chosen == Display::headless) return openHeadlessPresenter(p);
  // Automatic: a window where one can be drawn, else the terminal.
  std::string windowError;
  if (windowDisplayReachable()) {
    chosen = Display::window;
    if (auto window = openWindowPresenter(p, windowError)) return window;
  } else {
    windowError = namedDisplay().empty() ? std::string(noDisplayNamed)
                                         : "no window can be opened on " + namedDisplay();
  }
  if (isatty(STDOUT_FILENO)) {
    chosen = Display::terminal;
    return openTerminalPresenter(p, error);
  }
  error = windowError +
          ", and standard output is not a terminal; use --display=headless to run without "
          "showing the chart";
  return nullptr;
}

// Without a sound card the audio libraries complain on standard error; a
// missing device only means silence.
std::unique_ptr<ToneGenerator> openAudioQuietly() {
  QuietStandardError quiet;
  return openAudioTone();
}

// "" when the file an option names (if any) can be written there: the
// snapshot's and the recording's alike.
std::string checkOutputTarget(const char* option, const std::string& path, const char* example,
                              const ChartOptions& o) {
  if (path.empty()) return {};
  if (path == AtomicFile::standardOutput) {
    // The terminal display draws on standard output, and a PNG or GIF is no text.
    if (o.display == Display::terminal || isatty(STDOUT_FILENO))
      return std::string(option) +
             "=-: standard output is a terminal; redirect it to a file, or name one";
    return {};
  }
  const std::string refused = AtomicFile::checkTarget(path);
  if (refused.empty()) return {};
  return std::string(option) + ": " + refused + "; expected " + option + "=" + example +
         " in a writable folder";
}

// Finishes the recording and writes the snapshot, whichever were asked for;
// a line for each that failed.
std::vector<std::string> keepOutputs(const ChartOptions& o, Recording& recording,
                                     const Picture& picture) {
  std::vector<std::string> failures;
  if (std::string failed; !o.record.empty() && !recording.finish(failed))
    failures.push_back("--record: " + failed);
  if (std::string failed; !o.snapshot.empty() && !writeSnapshot(picture, o.snapshot, failed))
    failures.push_back("--snapshot: " + failed);
  return failures;
}

// A descriptor 0-2 closed at the start would be taken by the next file
// opened (the display's connection, say), which would then receive what is
// meant for standard error.
void openClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

// Help and version go to standard output; not being able to write them there
// is a failure, as for the standard tools.
int printAndEnd(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    reportFault(std::string("cannot write to standard output: ") + std::strerror(errno));
    return 1;
  }
  return 0;
}

int run(int argc, char** argv) {
  openClosedStandardStreams();
  const ParsedOptions parsed = parseOptions(argc, argv);
  if (!parsed.error.empty()) {
    reportFault(parsed.error);
    return 2;
  }
  const ChartOptions& options = parsed.options;
  if (options.help) return printAndEnd(helpText);
  if (options.version) return printAndEnd(std::string("pelmorin-chart ") + PELMORIN_VERSION + "\n");
  const struct {
    const char* option;
    const std::string& path;
    const char* example;
  } outputs[] = {{"--snapshot", options.snapshot, "FILE.png"},
                 {"--record", options.record, "FILE.gif"}};
  for (const auto& output : outputs)
    if (const std::string refused =
            checkOutputTarget(output.option, output.path, output.example, options);
        !refused.empty()) {
      reportFault(refused);
      return 2;
    }

  // Our own handlers note stop signals; SDL's would turn them into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  installStopSignalHandlers();

  std::string error;
  Recording recording;
  if (!options.record.empty() && !recording.open(options.record, options.framesPerSecond, error)) {
    reportFault("--record: " + error);
    return 1;
  }
  Display display = Display::automatic;
  std::unique_ptr<Presenter> presenter = openPresenter(options, display, error);
  if (!presenter) {
    reportFault(error);
    return 1;
  }
  if (!options.record.empty()) presenter = recordFrames(std::move(presenter), recording);
  const bool silent = options.mute || display == Display::headless;
  std::unique_ptr<ToneGenerator> tone = silent ? openSilentTone() : openAudioQuietly();
  std::unique_ptr<WallClock> clock = openClock(options);

  Screen screen;
  ChartState state;
  PresenterIo io(screen, *clock, *presenter, *tone, options.frames);
  // The window's display gone, the process must end at once, from inside the
  // display library; the rest of the way out is taken from there.
  onWindowDisplayLost([&](const std::string& name) {
    tone->silence();
    std::string said = "lost the display '" + name + "': its connection broke";
    for (const std::string& failure : keepOutputs(options, recording, screen.picture()))
      said += "; " + failure;
    reportFault(said);
  });
  runChart(state, screen, io);

  // The end of the program: silence, the display put back, the picture kept.
  tone->silence();
  tone.reset();
  const int signal =
      presenter->endingSignal() != 0 ? presenter->endingSignal() : recordedStopSignal();
  presenter->close();
  presenter.reset();
  const std::vector<std::string> failures = keepOutputs(options, recording, screen.picture());
  for (const std::string& failure : failures) reportFault(failure);
  const int status = failures.empty() ? 0 : 1;
  SDL_Quit();
  if (signal != 0) raiseDefault(signal);
  return status;
}

}  // namespace
}  // namespace pelmorin

int main(int argc, char** argv) { return pelmorin::run(argc, argv); }
