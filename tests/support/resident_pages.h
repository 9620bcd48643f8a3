// How much of this process's memory is resident, for tests that a long run
// stays flat.
#pragma once

#include <cstdio>

namespace pelmorin::testing {

#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer's shadow memory moves the count by a page or two now and
// then; in that build LeakSanitizer looks for leaks instead.
inline constexpr bool residentPagesAreExact = false;
#else
inline constexpr bool residentPagesAreExact = true;
#endif

// Resident pages, -1 when they cannot be read.
inline long residentPages() {
  long size = 0, resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = -1;
  std::fclose(statm);
  return resident;
}

}  // namespace pelmorin::testing
