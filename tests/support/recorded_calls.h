// The screen calls a drawing makes, in order, on a fresh screen.
#pragma once

#include <ostream>
#include <vector>

#include "platform/screen.h"

namespace pelmorin {

// A failed comparison names the service, not its number.
inline void PrintTo(const ScreenCall& call, std::ostream* out) {
  static constexpr const char* names[] = {"colour", "locate", "text", "textLine",
                                          "number", "point",  "line", "circle"};
  *out << names[static_cast<int>(call.op)] << "(";
  for (std::size_t i = 0; i < call.args.size(); ++i) *out << (i ? ", " : "") << call.args[i];
  if (!call.text.empty()) *out << (call.args.empty() ? "" : ", ") << '"' << call.text << '"';
  *out << ")";
}

}  // namespace pelmorin

namespace pelmorin::testing {

template <typename Draw>
std::vector<ScreenCall> recordedCalls(Draw&& draw) {
  Screen screen;
  std::vector<ScreenCall> log;
  screen.logCallsTo(&log);
  draw(screen);
  return log;
}

}  // namespace pelmorin::testing
