/*
 * Takes the snapshot and the recording from their options to finished files. checkOutputTargets
 * comes first and refuses bad targets, openOutputs then fills the Outputs that keepOutputs
 * finishes from. An empty path means the output was not asked for, and each step passes over it.
 * Checking and opening stop at the first fault; keepOutputs goes on, so that a failed recording
 * does not cost the snapshot.
 */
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
    // Redirected output passes for the automatic display too: openPresenter falls back to the
    // terminal only when isatty holds.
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
  // The snapshot stands first, so its refusal is the one told when both targets are bad.
  for (const auto& output : outputs)
    if (std::string refused =
            checkOutputTarget(output.option, output.path, output.example, options);
        !refused.empty())
      return refused;
  // The one written last would be all that is left.
  if (!options.record.empty() && !options.snapshot.empty() &&
      AtomicFile::sameFile(options.record, options.snapshot)) {
    const bool toStandardOutput = options.record == AtomicFile::standardOutput ||
                                  options.snapshot == AtomicFile::standardOutput;
    // Names the real file rather than "-": `--record=- --snapshot=a.png >a.png` is told that
    // standard output is 'a.png'. Two outputs both given as "-" take the plain message below.
    if (toStandardOutput && options.record != options.snapshot)
      return "--record and --snapshot name one file: standard output is '" +
             (options.record == AtomicFile::standardOutput ? options.snapshot : options.record) +
             "'; give each a file of its own";
    return "--record and --snapshot name one file, '" + options.record +
           "'; give each a file of its own";
  }
  return {};
}

bool openOutputs(const ChartOptions& o, Outputs& outputs, std::string& error) {
  if (!o.record.empty() && !outputs.recording.open(o.record, o.framesPerSecond, error)) {
    // The callee leaves its reason in `error`; the prefix tells the user which option it belongs
    // to.
    error = "--record: " + error;
    return false;
  }
  if (!o.snapshot.empty() && !outputs.snapshot.holdFolder(o.snapshot, error)) {
    error = "--snapshot: " + error;
    return false;
  }
  return true;
}

std::vector<std::string> keepOutputs(const ChartOptions& o, Outputs& outputs,
                                     const Picture& picture) {
  std::vector<std::string> failures;
  if (std::string failed; !o.record.empty() && !outputs.recording.finish(failed))
    failures.push_back("--record: " + failed);
  // A fresh `failed`, so the recording's message cannot turn up in the snapshot's line. The
  // snapshot goes through the AtomicFile whose folder openOutputs took hold of.
  if (std::string failed;
      !o.snapshot.empty() && !writeSnapshot(picture, outputs.snapshot, o.snapshot, failed))
    failures.push_back("--snapshot: " + failed);
  return failures;
}

}  // namespace pelmorin
