// Where a control sequence ends, as a terminal reads it: both models of the
// terminal in the tests scan their input this way.
#pragma once

#include <cstddef>
#include <string_view>

namespace pelmorin::testing {

// The place of the final byte of the sequence `in` starts with ("ESC [",
// then parameter and intermediate bytes); npos when the input ends first.
inline std::size_t controlFinalAt(std::string_view in) {
  std::size_t at = 2;
  while (at < in.size() && static_cast<unsigned char>(in[at]) >= 0x20 &&
         static_cast<unsigned char>(in[at]) <= 0x3f)
    ++at;
  return at < in.size() ? at : std::string_view::npos;
}

}  // namespace pelmorin::testing
