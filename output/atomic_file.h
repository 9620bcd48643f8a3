// A file the chart writes when it ends (the snapshot, a recording): written
// unnamed (or, where the filesystem cannot, under a temporary name) in its
// target's folder and given the target's name only once it is whole, so
// that no half-written file ever stands under that name and a killed run
// leaves nothing behind. The folder is held open from the start, so that the
// file lands in it even when it has been renamed meanwhile.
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

  // Whether two paths name one file: one already there (through a hard or
  // a symbolic link, say), or one name in one folder, however spelt.
  static bool sameFile(const std::string& one, const std::string& other);

  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile() { discard(); }

  // Holds the folder of `path` open from now on, for an open() of that path
  // later (the snapshot's, at the end); false and the reason when it cannot.
  bool holdFolder(const std::string& path, std::string& error);

  // Opens the temporary file (or takes standard output), in the folder held
  // for `path` if one is; false and the reason when it cannot.
  bool open(const std::string& path, std::string& error);
  std::FILE* stream() const { return stream_; }

  // Flushes the file to the disk and gives it the target's name; false and
  // the reason when any step fails, and the temporary file is gone.
  bool commit(std::string& error);

  // Gives up: the temporary file is removed and the target left as it was.
  void discard();

 private:
  void dropFile();
  bool land(int fd, int& failure);

  std::string path_;
  std::string name_;       // the target's name inside its folder
  int folder_ = -1;        // the target's folder, held open
  std::string temporary_;  // the temporary name in the folder; "" when unnamed
  std::FILE* stream_ = nullptr;
};

}  // namespace pelmorin
