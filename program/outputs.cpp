#include "program/outputs.h"

#include <unistd.h>

#include "output/atomic_file.h"
#include "output/png_snapshot.h"

namespace pelmorin {
namespace {

// "" when the file an option names (if any) can be written there: the
// snapshot's and the recording's alike.
std::string checkOutputTarget(const char* option, const std::string& path, const char* example,
                              const ChartOptions& o) {
  if (path.empty()) return {};
  if (path == AtomicFile::standardOutput) {
    // The terminal display draws on standard output, and a PNG or GIF is no text.
    if (o.display == Display::terminal || isatty(STDOUT_FILENO))
      return std::string(option) +
             "=-: standard output is a terminal; redirect it to a file, or use a file name";
    return {};
  }
  const std::string refused = AtomicFile::checkTarget(path);
  if (refused.empty()) return {};
  return std::string(option) + ": " + refused + "; expected " + option + "=" + example +
         " in a writable folder";
}

}  // namespace

std::string checkOutputTargets(const ChartOptions& options) {
  const struct {
    const char* option;
    const std::string& path;
    const char* example;
  } outputs[] = {{"--snapshot", options.snapshot, "FILE.png"},
                 {"--record", options.record, "FILE.gif"}};
  for (const auto& output : outputs)
    if (std::string refused = checkOutputTarget(output.option, output.path, output.example, options);
        !refused.empty())
      return refused;
  // The one written last would be all that is left.
  if (!options.record.empty() && !options.snapshot.empty() &&
      AtomicFile::sameFile(options.record, options.snapshot))
    return "--record and --snapshot name one file, '" + options.record +
           "'; give each a file of its own";
  return {};
}

std::vector<std::string> keepOutputs(const ChartOptions& o, Recording& recording,
                                     const Picture& picture) {
  std::vector<std::string> failures;
  if (std::string failed; !o.record.empty() && !recording.finish(failed))
    failures.push_back("--record: " + failed);
  if (std::string failed; !o.snapshot.empty() && !writeSnapshot(picture, o.snapshot, failed))
    failures.push_back("--snapshot: " + failed);
  return failures;
}

}  // namespace pelmorin
