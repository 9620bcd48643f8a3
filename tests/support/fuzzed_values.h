// Turning fuzzer bytes into the arguments the screen services take. Raw bit
// patterns alone almost never land on the screen, so a selector byte picks
// between them, small whole or fractional values, places on the screen, and
// the awkward specials.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

namespace pelmorin::fuzzing {

inline float fuzzedFloat(FuzzedDataProvider& input) {
  using limits = std::numeric_limits<float>;
  // clang-format off
  static constexpr std::array<float, 12> specials = {
      limits::quiet_NaN(), -limits::quiet_NaN(), limits::infinity(), -limits::infinity(),
      limits::max(),       limits::lowest(),     limits::denorm_min(), -limits::denorm_min(),
      limits::min(),       -0.0f,                1e30f,              0.5f};
  // clang-format on
  switch (input.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: return std::bit_cast<float>(input.ConsumeIntegral<std::uint32_t>());
    case 1: return static_cast<float>(input.ConsumeIntegral<std::int16_t>());
    case 2: return static_cast<float>(input.ConsumeIntegral<std::int16_t>()) / 16;
    case 3:  // on the screen or just beside it
      return static_cast<float>(input.ConsumeIntegralInRange<int>(-16, 655));
    default: return input.PickValueInArray(specials);
  }
}

// Mostly the 16 real colours, sometimes any int at all.
inline int fuzzedColour(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return input.ConsumeIntegral<int>();
  return input.ConsumeIntegralInRange<int>(0, 15);
}

}  // namespace pelmorin::fuzzing
