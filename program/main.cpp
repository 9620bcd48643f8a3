// pelmorin-chart: options, then a presenter, then the chart until Escape.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "options/messages.h"
#include "output/recording_presenter.h"
#include "present/sound/sdl_tone.h"
#include "present/window/presenter.h"
#include "process/quiet_errors.h"
#include "process/stop_signals.h"
#include "program/command_line.h"
#include "program/display_choice.h"
#include "program/outputs.h"
#include "program/presenter_io.h"
#include "program/time_zone.h"

namespace pelmorin {
namespace {

// A descriptor 0-2 closed at the start would be taken by the next file
// opened (the display's connection, say), which would then receive what is
// meant for standard error. Standard output is opened for reading only, so
// that what is meant for it fails as on a closed one (EBADF) instead of
// vanishing as a success.
void openClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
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

// Everything a run holds from its first frame to its end.
struct Run {
  explicit Run(const ChartOptions& o) : options(o) {}
  const ChartOptions& options;
  Outputs outputs;
  std::unique_ptr<Presenter> presenter;
  std::unique_ptr<ToneGenerator> tone;
  std::unique_ptr<WallClock> clock;
  Screen screen;
  ChartState state;
};

// The recording, the display, the tone and the clock; false and the error's
// one line when the chart cannot be shown.
bool openRun(Run& run, std::string& error) {
  const ChartOptions& o = run.options;
  if (!openOutputs(o, run.outputs, error)) return false;
  Display display = Display::automatic;
  // A stop signal before the first frame: the snapshot and the recording
  // keep the picture as it stands. A terminal already taken (the signal came
  // as the sound opened, or before) is put back first; it is this thread's
  // alone meanwhile.
  const auto endedBeforeTheFirstFrame = [&run, &display](int) {
    if (run.presenter && display == Display::terminal) run.presenter->close();
    QuietStandardError::speakAgain();
    if (!run.options.record.empty() && run.outputs.recording.frames() == 0)
      run.outputs.recording.addFrame(run.screen.picture());
    for (const std::string& failure : keepOutputs(run.options, run.outputs, run.screen.picture()))
      reportFault(failure);
  };
  run.presenter = openPresenter(o, display, endedBeforeTheFirstFrame, error);
  if (!run.presenter) return false;
  if (!o.record.empty())
    run.presenter = recordFrames(std::move(run.presenter), run.outputs.recording);
  const bool silent = o.mute || display == Display::headless;
  if (silent) {
    run.tone = openSilentTone();
  } else {
    // A sound server may hang as a display may.
    EndAtOnceOnStop hung(endedBeforeTheFirstFrame);
    run.tone = openAudioTone();
  }
  run.clock = openClock(o);
  return true;
}

void showChart(Run& run) {
  PresenterIo io(run.screen, *run.clock, *run.presenter, *run.tone, run.options.frames);
  // The window's display gone, the process must end at once, from inside the
  // display library; the rest of the way out is taken from there.
  onWindowDisplayLost([&run](const std::string& name) {
    run.tone->silence();
    std::string said = "lost the display '" + name + "': its connection broke";
    for (const std::string& failure : keepOutputs(run.options, run.outputs, run.screen.picture()))
      said += "; " + failure;
    reportFault(said);
  });
  runChart(run.state, run.screen, io);
}

// The end of the program: silence, the display put back, the picture kept,
// and the signal that asked for the end, if one did, taken again.
int endRun(Run& run) {
  run.tone->silence();
  run.tone.reset();
  const int signal =
      run.presenter->endingSignal() != 0 ? run.presenter->endingSignal() : recordedStopSignal();
  run.presenter->close();
  const std::string lost = run.presenter->displayLost();
  run.presenter.reset();
  const std::vector<std::string> failures =
      keepOutputs(run.options, run.outputs, run.screen.picture());
  // Where the display was standard error too, this line goes nowhere.
  if (signal == 0 && !lost.empty()) reportFault(lost);
  for (const std::string& failure : failures) reportFault(failure);
  if (signal != 0) raiseDefault(signal);
  return failures.empty() && lost.empty() ? 0 : 1;
}

int runProgram(int argc, char** argv) {
  openClosedStandardStreams();
  // A reader that went away (`| head -c 100`) is a failed write of that
  // output, told and counted as one, not an end without a word.
  std::signal(SIGPIPE, SIG_IGN);
  const ParsedOptions parsed = parseOptions(argc, argv);
  if (!parsed.error.empty()) {
    reportFault(parsed.error);
    return 2;
  }
  const ChartOptions& options = parsed.options;
  if (options.help) return printAndEnd(helpText);
  if (options.version) return printAndEnd(std::string("pelmorin-chart ") + PELMORIN_VERSION + "\n");
  if (const std::string refused = checkOutputTargets(options); !refused.empty()) {
    reportFault(refused);
    return 2;
  }
  if (const auto zone = unknownTimeZone())
    reportFault("TZ='" + *zone + "' names no time zone known here; the chart runs in UTC");
  installStopSignalHandlers();
  Run run(options);
  if (std::string error; !openRun(run, error)) {
    reportFault(error);
    return 1;
  }
  showChart(run);
  return endRun(run);
}

}  // namespace
}  // namespace pelmorin

int main(int argc, char** argv) { return pelmorin::runProgram(argc, argv); }
