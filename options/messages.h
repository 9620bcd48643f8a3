// Every line the program prints about a fault goes through here, so that
// nothing from outside (an argument, a file name, a library's words) can
// break the line or reach a terminal as a control sequence.
#pragma once

#include <string>
#include <string_view>

namespace pelmorin {

// The text with new lines and tabs as \n and \t, and every other control
// character and every byte from 0x80 up (which an 8-bit terminal takes as
// controls too) as \xNN.
std::string printableText(std::string_view text);

// "pelmorin-chart: MESSAGE", the message made printable: the one form of a
// fault line, wherever it is shown.
std::string faultLine(std::string_view message);

// The text in single quotes, as the fault lines show what was given.
std::string inQuotes(std::string_view text);

// Writes the fault line on standard error.
void reportFault(std::string_view message);

}  // namespace pelmorin
