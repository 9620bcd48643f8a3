// What the environment of this process says of its terminal: the variables
// terminals and multiplexers set, and the character set of the user's
// locale. The one part of the terminal's probing that reads the host.
#pragma once

#include <optional>
#include <string>

namespace pelmorin {

struct TerminalEnvironment {
  std::string term;          // TERM
  std::string colorterm;     // COLORTERM
  std::string termProgram;   // TERM_PROGRAM
  std::string codeset;       // the character set of the user's locale (LC_CTYPE)
  bool kittyWindow = false;  // KITTY_WINDOW_ID is set
  bool konsole = false;      // KONSOLE_VERSION is set
  int vteVersion = 0;        // VTE_VERSION
  bool noColour = false;     // NO_COLOR asks for text without colour
  bool xterm = false;        // XTERM_VERSION is set: xterm itself
  bool tmux = false;         // TMUX is set: inside tmux
  bool screen = false;       // STY is set: inside GNU screen
  // Whether tmux passes true colour on to the terminal it runs in (its Tc
  // or RGB feature); nothing when it could not be asked.
  std::optional<bool> tmuxTrueColour;
  // The Linux console's font has the half and full blocks; nothing when it
  // could not be asked.
  std::optional<bool> consoleFontHasBlocks;
};

// The environment of this process (the console's font is asked by the session).
TerminalEnvironment readEnvironment();

}  // namespace pelmorin
