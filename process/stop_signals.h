// SIGINT, SIGTERM and SIGHUP only note that the chart should end; the frame
// loop then finishes its frame and everything is put back before the signal
// is raised again.
#pragma once

#include <array>
#include <csignal>

namespace pelmorin {

// The signals that ask the chart to end.
inline constexpr std::array stopSignals = {SIGINT, SIGTERM, SIGHUP};

void installStopSignalHandlers();
// The last stop signal received, or 0.
int recordedStopSignal();
// Ends the process by `signal` with its default action (after clean-up).
[[noreturn]] void raiseDefault(int signal);

}  // namespace pelmorin
