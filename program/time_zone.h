// A TZ naming a zone the system has no rules for gives local time in UTC
// without a word from the C library; the chart says so instead.
#pragma once

#include <optional>
#include <string>

namespace pelmorin {

// The TZ of the environment when it names neither a zone file nor a zone
// written out in full ("EST5EDT", "<+03>-3"); nothing when it is unset,
// empty (UTC by its own rule) or known.
std::optional<std::string> unknownTimeZone();

}  // namespace pelmorin
