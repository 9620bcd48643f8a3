// The terminal session's share of the process's signals. A crash or another
// signal whose default ends the process puts the terminal back first (its
// modes as found, the leave sequence) and then meets that default; a resize,
// a suspend and a continue are recorded for the session to take; every
// signal, the stop signals too, writes a byte to a wake pipe, so that a wait
// on it ends even for a signal that came just before the wait began. The
// handlers touch only this file's state, which the session keeps up to date.
#pragma once

#include <termios.h>

#include <string>

namespace pelmorin::session_signals {

// The wake pipe; false, with the error, when it cannot be made.
bool makeWakePipe(std::string& error);
// Takes the signals over for a terminal found in `found` modes, written to
// on `outputFd`; a signal ignored on entry stays ignored.
void install(const termios& found, int outputFd);
// Gives the signals back as they were and closes the wake pipe.
void uninstall();

// Whether the terminal is in the session's modes, so that an ending signal
// has something to put back.
void setModesChanged(bool changed);
// Whether some of a frame is still to be written: a way out ends it first.
void setFrameCutShort(bool cut);

// The pipe's end to wait on, and its bytes taken once the wait ended.
int wakeFd();
void drainWakeups();

// Each true once for every resize, suspend or continue that came since.
bool takeResize();
bool takeSuspend();
bool takeContinue();

}  // namespace pelmorin::session_signals
