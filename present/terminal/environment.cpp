/*
 * Takes a snapshot of the environment variables and the locale's character set, leaving the two
 * optional fields empty.
 */
#include "present/terminal/environment.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>

#include "present/terminal/colours.h"

namespace pelmorin {
namespace {

// An unset variable and an empty one both give "".
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

TerminalEnvironment readEnvironment() {
  TerminalEnvironment e;
  e.term = variable("TERM");
  e.colorterm = variable("COLORTERM");
  e.termProgram = variable("TERM_PROGRAM");
  // Presence alone counts here, so a variable set to "" still gives true.
  e.kittyWindow = std::getenv("KITTY_WINDOW_ID") != nullptr;
  e.konsole = std::getenv("KONSOLE_VERSION") != nullptr;
  // "7600" gives 7600; unset or not starting with a number gives 0.
  e.vteVersion = std::atoi(variable("VTE_VERSION").c_str());
  e.noColour = noColourFrom(std::getenv("NO_COLOR"));
  e.xterm = std::getenv("XTERM_VERSION") != nullptr;
  e.tmux = std::getenv("TMUX") != nullptr;
  e.screen = std::getenv("STY") != nullptr;
  // The user's character set, leaving the program's own locale as it was.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, since the next setlocale call may overwrite the string `current` points to.
  const std::string saved = current != nullptr ? current : "C";
  std::setlocale(LC_CTYPE, "");
  // Read before the locale is restored, as CODESET follows the LC_CTYPE in force.
  e.codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, saved.c_str());
  return e;
}

}  // namespace pelmorin
