#include "output/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>

namespace pelmorin {
namespace {

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

std::string reason(int error) { return std::strerror(error); }

int openFolder(const std::string& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Whether the entry `name` in `folder` ("" for the folder itself) has this
// attribute (STATX_ATTR_APPEND, STATX_ATTR_IMMUTABLE); false where the
// filesystem does not say.
bool hasAttribute(int folder, const char* name, std::uint64_t attribute) {
  struct statx sx {};
  const int flags = (*name == '\0' ? AT_EMPTY_PATH : 0) | AT_SYMLINK_NOFOLLOW;
  if (statx(folder, name, flags, 0, &sx) != 0) return false;
  return (sx.stx_attributes_mask & attribute) != 0 && (sx.stx_attributes & attribute) != 0;
}

// Why an existing entry `name` in `folder` (shown as `path`) may not be
// replaced; "" when it may.
std::string refusal(int folder, const std::string& name, const std::string& path,
                    const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return quoted(path) + " is a symbolic link; name the file itself";
  if (S_ISDIR(st.st_mode)) return quoted(path) + " is a folder";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return quoted(path) + " is a device";
  if (S_ISFIFO(st.st_mode)) return quoted(path) + " is a FIFO";
  if (S_ISSOCK(st.st_mode)) return quoted(path) + " is a socket";
  if (!S_ISREG(st.st_mode)) return quoted(path) + " is not a regular file";
  // Root may write anything; a file nobody may write is still meant to stay.
  if ((st.st_mode & 0222) == 0) return quoted(path) + " is read-only";
  if (hasAttribute(folder, name.c_str(), STATX_ATTR_IMMUTABLE))
    return quoted(path) + " is immutable";
  if (faccessat(folder, name.c_str(), W_OK, 0) != 0)
    return "cannot write " + quoted(path) + ": " + reason(errno);
  return {};
}

// No name in an append-only folder can be taken away or replaced.
bool appendOnly(int folder) { return hasAttribute(folder, "", STATX_ATTR_APPEND); }

// Why the entry `name` in `folder` (a regular file that may be written)
// cannot be replaced by a rename at the end; "" when it can. Checked at the
// start, so that a whole run is not drawn for a file that cannot land.
std::string unreplaceable(int folder, const std::string& name, const std::string& path,
                          const struct stat& st) {
  if (hasAttribute(folder, name.c_str(), STATX_ATTR_APPEND))
    return quoted(path) + " is append-only";
  if (appendOnly(folder)) return quoted(path) + " is in an append-only folder";
  struct stat in {};
  // In a sticky folder (/tmp) only the file's or the folder's owner may
  // replace it, or root.
  if (fstat(folder, &in) == 0 && (in.st_mode & S_ISVTX) != 0 && geteuid() != 0 &&
      st.st_uid != geteuid() && in.st_uid != geteuid())
    return quoted(path) + " belongs to another user in a sticky folder";
  return {};
}

// A name nobody uses yet, of a fixed length so that it fits whatever name
// the folder allows the target.
std::string temporaryName() {
  static std::mt19937 random(std::random_device{}());
  static constexpr char letters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".pelmorin-";
  for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
  return name;
}

// Tries fresh temporary names until `make` takes one; its result.
template <typename Make>
int withFreshName(std::string& name, Make make) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temporaryName();
    const int result = make(name.c_str());
    if (result >= 0 || errno != EEXIST) return result;
  }
  return -1;
}

// A file with no name in the folder, which a kill takes away with the
// process; where the filesystem has none, one under a temporary name.
int makeTemporary(int folder, std::string& temporary) {
  temporary.clear();
  // Without /proc an unnamed file could be given a name only by root.
  static const bool linkable = access("/proc/self/fd", X_OK) == 0;
  const int fd = linkable ? openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
  if (fd >= 0) return fd;
  // A name made there could never be taken away again.
  if (appendOnly(folder)) {
    errno = EPERM;
    return -1;
  }
  const int named = withFreshName(temporary, [&](const char* name) {
    return openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  });
  if (named < 0) temporary.clear();
  return named;
}

// Gives the unnamed file `fd` the name `name` in `folder`.
int linkUnnamed(int fd, int folder, const char* name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno == EEXIST) return -1;
  // Without /proc only a privileged process can link a descriptor itself.
  return linkat(fd, "", folder, name, AT_EMPTY_PATH);
}

}  // namespace

std::string AtomicFile::checkTarget(const std::string& path) {
  if (path == standardOutput) return {};
  if (path.empty() || path.back() == '/') return quoted(path) + " names no file";
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (std::string refused = refusal(AT_FDCWD, path, path, st); !refused.empty()) return refused;
  } else if (errno != ENOENT) {
    return "cannot write " + quoted(path) + ": " + reason(errno);
  }
  const bool exists = st.st_mode != 0;
  const std::string folderPath = folderOf(path);
  const int folder = openFolder(folderPath);
  if (folder < 0) return "cannot write in " + folderPath + ": " + reason(errno);
  if (exists) {
    if (std::string refused = unreplaceable(folder, nameOf(path), path, st); !refused.empty()) {
      close(folder);
      return refused;
    }
  }
  std::string temporary;
  const int fd = makeTemporary(folder, temporary);
  const int failure = errno;
  if (fd >= 0) close(fd);
  if (!temporary.empty()) unlinkat(folder, temporary.c_str(), 0);
  close(folder);
  if (fd < 0) return "cannot write in " + folderPath + ": " + reason(failure);
  return {};
}

bool AtomicFile::sameFile(const std::string& one, const std::string& other) {
  const auto sameInode = [](const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  };
  struct stat a {
  }, b{};
  if (one == standardOutput || other == standardOutput) {
    if (one == other) return true;
    // Standard output redirected into the file the other names (`> x.gif`).
    const std::string& path = one == standardOutput ? other : one;
    return fstat(STDOUT_FILENO, &a) == 0 && stat(path.c_str(), &b) == 0 && sameInode(a, b);
  }
  if (stat(one.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0) return sameInode(a, b);
  return nameOf(one) == nameOf(other) && stat(folderOf(one).c_str(), &a) == 0 &&
         stat(folderOf(other).c_str(), &b) == 0 && sameInode(a, b);
}

bool AtomicFile::holdFolder(const std::string& path, std::string& error) {
  discard();
  path_ = path;
  if (path == standardOutput) return true;
  name_ = nameOf(path);
  folder_ = openFolder(folderOf(path));
  if (folder_ >= 0) return true;
  error = "cannot write in " + folderOf(path) + ": " + reason(errno);
  return false;
}

bool AtomicFile::open(const std::string& path, std::string& error) {
  const bool held = path == path_ && (folder_ >= 0 || path == standardOutput);
  if (!held && !holdFolder(path, error)) {
    discard();
    return false;
  }
  dropFile();
  if (path == standardOutput) {
    stream_ = stdout;
    return true;
  }
  const int fd = makeTemporary(folder_, temporary_);
  if (fd < 0) {
    error = "cannot write in " + folderOf(path) + ": " + reason(errno);
    discard();
    return false;
  }
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    error = "cannot write " + quoted(path) + ": " + reason(errno);
    close(fd);
    discard();
    return false;
  }
  return true;
}

// Puts the whole file under the target's name, in one step for whoever
// looks: a new name is linked straight to it; an existing file is replaced
// by a rename.
bool AtomicFile::land(int fd, int& failure) {
  const char* name = name_.c_str();
  if (temporary_.empty()) {
    if (linkUnnamed(fd, folder_, name) == 0) return true;
    if (errno != EEXIST) return failure = errno, false;
    if (withFreshName(temporary_, [&](const char* t) { return linkUnnamed(fd, folder_, t); }) !=
        0) {
      failure = errno;
      temporary_.clear();
      return false;
    }
  }
  if (renameat(folder_, temporary_.c_str(), folder_, name) != 0) return failure = errno, false;
  temporary_.clear();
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
  if (written && fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    std::string refused = refusal(folder_, name_, path_, st);
    if (refused.empty()) refused = unreplaceable(folder_, name_, path_, st);
    if (!refused.empty()) {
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
    // A new file is readable like any the user makes; the 0600 is for the
    // half-written one.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  if (written && fsync(fd) != 0) written = false, failure = errno;
  if (written && !land(fd, failure)) written = false;
  if (std::fclose(stream_) != 0 && written) written = false, failure = errno ? errno : EIO;
  stream_ = nullptr;
  if (!written) {
    error = "cannot write " + quoted(path_) + ": " + reason(failure);
    discard();
    return false;
  }
  fsync(folder_);
  discard();
  return true;
}

void AtomicFile::dropFile() {
  if (stream_ != nullptr && stream_ != stdout) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty() && folder_ >= 0) unlinkat(folder_, temporary_.c_str(), 0);
  temporary_.clear();
}

void AtomicFile::discard() {
  dropFile();
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
  path_.clear();
}

}  // namespace pelmorin
