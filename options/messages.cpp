/*
 * Turns a message into one line of printable ASCII and writes it to standard error: reportFault
 * gets the line from faultLine, which puts the program's name before what printableText has
 * escaped.
 */
#include "options/messages.h"

#include <cstdio>

namespace pelmorin {

std::string printableText(std::string_view text) {
  static constexpr char hexDigits[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char ch : text) {
    // Through unsigned char: a signed one would be negative from 0x80 up, and so would the index
    // code >> 4.
    const auto code = static_cast<unsigned char>(ch);
    if (code >= 0x20 && code < 0x7F) {
      shown += ch;
    } else if (ch == '\n') {
      shown += "\\n";
    } else if (ch == '\t') {
      shown += "\\t";
    } else {
      shown += "\\x";
      shown += hexDigits[code >> 4];
      shown += hexDigits[code & 15];
    }
  }
  return shown;
}

std::string inQuotes(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '\'').append(text).append(1, '\'');
  return quoted;
}

std::string faultLine(std::string_view message) {
  return "pelmorin-chart: " + printableText(message);
}

void reportFault(std::string_view message) {
  const std::string line = faultLine(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace pelmorin
