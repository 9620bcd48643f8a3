#include "output/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace pelmorin {
namespace {

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

std::string reason(int error) { return std::strerror(error); }

// Why an existing entry at the path may not be replaced; "" when it may.
std::string refusal(const std::string& path, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return quoted(path) + " is a symbolic link; name the file itself";
  if (S_ISDIR(st.st_mode)) return quoted(path) + " is a folder";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return quoted(path) + " is a device";
  if (S_ISFIFO(st.st_mode)) return quoted(path) + " is a FIFO";
  if (S_ISSOCK(st.st_mode)) return quoted(path) + " is a socket";
  if (!S_ISREG(st.st_mode)) return quoted(path) + " is not a regular file";
  // Root may write anything; a file nobody may write is still meant to stay.
  if ((st.st_mode & 0222) == 0) return quoted(path) + " is read-only";
  if (access(path.c_str(), W_OK) != 0) return "cannot write " + quoted(path) + ": " + reason(errno);
  return {};
}

// The temporary name has a fixed length, so that it fits whatever name the
// folder allows the target.
int makeTemporary(const std::string& folder, std::string& temporary) {
  std::string pattern = folder + "/.pelmorin-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd >= 0) temporary = buffer.data();
  return fd;
}

void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

std::string AtomicFile::checkTarget(const std::string& path) {
  if (path == standardOutput) return {};
  if (path.empty() || path.back() == '/') return quoted(path) + " names no file";
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (std::string refused = refusal(path, st); !refused.empty()) return refused;
  } else if (errno != ENOENT) {
    return "cannot write " + quoted(path) + ": " + reason(errno);
  }
  const std::string folder = folderOf(path);
  std::string temporary;
  const int fd = makeTemporary(folder, temporary);
  if (fd < 0) return "cannot write in " + folder + ": " + reason(errno);
  close(fd);
  unlink(temporary.c_str());
  return {};
}

bool AtomicFile::open(const std::string& path, std::string& error) {
  discard();
  path_ = path;
  if (path == standardOutput) {
    stream_ = stdout;
    return true;
  }
  const int fd = makeTemporary(folderOf(path), temporary_);
  if (fd < 0) {
    error = "cannot write in " + folderOf(path) + ": " + reason(errno);
    return false;
  }
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    error = "cannot write " + quoted(path) + ": " + reason(errno);
    close(fd);
    unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  return true;
}

bool AtomicFile::commit(std::string& error) {
  if (stream_ == nullptr) {
    error = "nothing was written";
    return false;
  }
  if (path_ == standardOutput) {
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    stream_ = nullptr;
    if (!written) error = "cannot write to standard output: " + reason(errno ? errno : EIO);
    return written;
  }
  const int fd = fileno(stream_);
  bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
  int failure = written ? 0 : (errno ? errno : EIO);
  // Looked at again now: the target may have changed since the start.
  struct stat st {};
  if (written && lstat(path_.c_str(), &st) == 0) {
    if (std::string refused = refusal(path_, st); !refused.empty()) {
      error = refused;
      discard();
      return false;
    }
    fchmod(fd, st.st_mode & 07777);
    // Root replacing somebody's file gives it back to them; for anyone else
    // the owner cannot change, and stays the writer.
    if (geteuid() == 0 && fchown(fd, st.st_uid, st.st_gid) != 0) {
    }
  } else if (written) {
    // A new file is readable like any the user makes; mkstemp's 0600 is for
    // the half-written one.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  if (written && fsync(fd) != 0) written = false, failure = errno;
  if (std::fclose(stream_) != 0 && written) written = false, failure = errno ? errno : EIO;
  stream_ = nullptr;
  if (written && std::rename(temporary_.c_str(), path_.c_str()) != 0)
    written = false, failure = errno;
  if (!written) {
    error = "cannot write " + quoted(path_) + ": " + reason(failure);
    unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  syncFolder(folderOf(path_));
  return true;
}

void AtomicFile::discard() {
  if (stream_ != nullptr && stream_ != stdout) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace pelmorin
