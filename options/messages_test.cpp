/*
 * Compares printableText with the expected text for each row of a table.
 */
#include "options/messages.h"

#include <gtest/gtest.h>

namespace pelmorin {
namespace {

TEST(PrintableText, EscapesWhatCouldBreakTheLineOrDriveATerminal) {
  const struct {
    // Strings rather than bare literals, so that a row can give its length: the one with a nul has
    // 8 bytes and would otherwise end after "nul".
    std::string text, shown;
  } cases[] = {
      {"plain text, 100% ~ok~", "plain text, 100% ~ok~"},
      {"two\nlines", "two\\nlines"},
      {"a\ttab", "a\\ttab"},
      {"\x1b[2Jclear", "\\x1B[2Jclear"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7F"},
      {std::string("\xc2\x9b") + "31m", "\\xC2\\x9B31m"},  // a C1 control sequence introducer
      {"caf\xc3\xa9", "caf\\xC3\\xA9"},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(printableText(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace pelmorin
