// Any query: takeQuery never crashes, a fault is one printable line in the
// command line's form, and what it accepts keeps to the options' own ranges.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "present/web/query_options.h"

namespace pelmorin {
namespace {

[[noreturn]] void fail(const char* what, const QueryOptions& q) {
  std::fprintf(stderr, "%s; fault line was '%s'\n", what, q.faultLine.c_str());
  std::abort();
}

}  // namespace
}  // namespace pelmorin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmorin;
  const QueryOptions q = takeQuery(std::string_view(reinterpret_cast<const char*>(data), size));
  if (q.faultLine.empty()) {
    const ChartOptions& o = q.options;
    if (o.frozen && !o.at) fail("frozen accepted without at", q);
    if (o.frames && *o.frames < 1) fail("a frame count below 1 accepted", q);
    if (std::isnan(o.framesPerSecond) || o.framesPerSecond < 0)
      fail("a frame rate below 0 accepted", q);
    return 0;
  }
  if (q.faultLine.rfind("pelmorin-chart: ", 0) != 0) fail("not the command line's form", q);
  for (const char ch : q.faultLine)
    if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F)
      fail("a character that is not printable", q);
  return 0;
}
