// Test support: whether a run left its terminal in the state it found, as
// the model of a terminal decodes every byte it wrote (see terminal_model.h).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/terminal_model.h"

namespace pelmorin::testing {

// The state found and the one left are the same, and the model followed
// every sequence; on a terminal without an alternate screen, the screen is
// left blank with the cursor at the top for the prompt.
inline ::testing::AssertionResult leftAsFound(std::string_view written, int columns, int rows) {
  const RunOnTerminal run = runOnTerminal(written, columns, rows);
  if (!(run.left == run.found))
    return ::testing::AssertionFailure()
           << "left " << describe(run.left) << "found " << describe(run.found);
  if (!run.unknown.empty())
    return ::testing::AssertionFailure() << "sequences a terminal model cannot follow:\n"
                                         << run.unknown;
  const RunOnTerminal plain = runOnTerminal(written, columns, rows, false);
  TerminalState blank = plain.found;
  blank.mainScreen.assign(static_cast<std::size_t>(rows),
                          std::string(static_cast<std::size_t>(columns), ' '));
  blank.row = blank.column = 0;
  if (!(plain.left == blank))
    return ::testing::AssertionFailure()
           << "without an alternate screen, left " << describe(plain.left);
  return ::testing::AssertionSuccess();
}

// Only the first part: for waiting until a stopped run has put it back.
inline bool terminalPutBack(std::string_view written, int columns, int rows) {
  const RunOnTerminal run = runOnTerminal(written, columns, rows);
  return run.left == run.found;
}

}  // namespace pelmorin::testing
