// A file the chart writes when it ends (the snapshot, a recording): written
// under a temporary name beside its target and renamed over it only once it
// is whole, so that no half-written file ever stands under the target's name.
//
// Only a regular file that may be written is ever replaced, and it keeps its
// mode: a device, a FIFO, a socket, a folder or a symbolic link at the path
// is refused, never replaced and never followed. "-" is standard output.
#pragma once

#include <cstdio>
#include <string>

namespace pelmorin {

class AtomicFile {
 public:
  static constexpr const char* standardOutput = "-";

  // Whether a file could be written at `path`, checked before anything is
  // drawn: "" when it could, else why not (one line naming the path). Leaves
  // nothing behind.
  static std::string checkTarget(const std::string& path);

  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile() { discard(); }

  // Opens the temporary file (or takes standard output); false and the
  // reason when it cannot.
  bool open(const std::string& path, std::string& error);
  std::FILE* stream() const { return stream_; }

  // Flushes the file to the disk and renames it over the target; false and
  // the reason when any step fails, and the temporary file is gone.
  bool commit(std::string& error);

  // Gives up: the temporary file is removed and the target left as it was.
  void discard();

 private:
  std::string path_;
  std::string temporary_;
  std::FILE* stream_ = nullptr;
};

}  // namespace pelmorin
