/*
 * Runs AtomicFile against real files, links, sockets and devices, and judges it by what stands in
 * the folder afterwards. Each FileInAFolder test starts in an empty folder, so counting its
 * entries shows whether anything was left behind. The path through the class is the same
 * throughout: open() the target, write through stream(), then commit(), or let the destructor
 * discard. Refusals are tested at two moments, by checkTarget() before anything is written and by
 * commit() when something has appeared at the path since open().
 */
#include "output/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>

#include "tests/support/files.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;

using testing::fileBytes;

// A fresh folder of its own for each test, gone afterwards.
class FileInAFolder : public ::testing::Test {
 protected:
  // Takes one file through its whole life. False comes from open() or commit(), with the reason in
  // `error`; the result of fputs is not looked at, as a failed write is commit()'s to report.
  bool write(const fs::path& path, const std::string& text, std::string& error) {
    AtomicFile file;
    if (!file.open(path, error)) return false;
    std::fputs(text.c_str(), file.stream());
    return file.commit(error);
  }

  // Hidden names are counted too, while "." and ".." are skipped by the iterator, so a temporary
  // file beside the target raises the count by one.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
  }

  // Declared before `folder`, which is initialised from it: members are built in the order they
  // are declared.
  testing::TemporaryFolder temporary{"atomic"};
  const fs::path folder = temporary.path();
};

TEST_F(FileInAFolder, WritesANewFileReadableLikeAnyOtherAndLeavesNothingElse) {
  const fs::path path = folder / "new.png";
  EXPECT_EQ(AtomicFile::checkTarget(path), "");
  EXPECT_EQ(entries(), 0u) << "the check leaves nothing behind";
  std::string error;
  ASSERT_TRUE(write(path, "picture", error)) << error;
  EXPECT_EQ(fileBytes(path), "picture");
  EXPECT_EQ(entries(), 1u);
  // The umask can be read only by setting it, so it is set to 0 for a moment and put straight
  // back. With a mask of 022 the new file must have the mode 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(path).permissions()), 0666 & ~mask);
}

TEST_F(FileInAFolder, AReplacedFileKeepsItsMode) {
  const fs::path path = folder / "kept.png";
  std::ofstream(path) << "earlier";
  // 0640 differs from the 0644 a new file gets under the common mask of 022, so a replacement that
  // took the default mode would show.
  fs::permissions(path, static_cast<fs::perms>(0640));
  std::string error;
  ASSERT_TRUE(write(path, "later", error)) << error;
  EXPECT_EQ(fileBytes(path), "later");
  EXPECT_EQ(static_cast<int>(fs::status(path).permissions()), 0640);
}

TEST_F(FileInAFolder, GivingUpLeavesTheTargetAsItWas) {
  const fs::path path = folder / "kept.png";
  std::ofstream(path) << "earlier";
  {
    // The inner scope ends the object's life before the checks below; its destructor calls
    // discard().
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.open(path, error)) << error;
    std::fputs("half a pic", file.stream());
  }  // never committed
  EXPECT_EQ(fileBytes(path), "earlier");
  EXPECT_EQ(entries(), 1u);
}

// The count while the file is open tells an unnamed file from one with a temporary name: one entry
// is the earlier target alone, and a temporary name would make it two. The filesystem under the
// test folder must therefore support unnamed files.
TEST_F(FileInAFolder, AnOpenFileHasNoNameUntilItIsWhole) {
  const fs::path path = folder / "whole.gif";
  std::ofstream(path) << "earlier";
  AtomicFile file;
  std::string error;
  ASSERT_TRUE(file.open(path, error)) << error;
  std::fputs("later", file.stream());
  // A kill now leaves nothing the process does not take with it.
  EXPECT_EQ(entries(), 1u) << "a temporary name stands beside the target";
  ASSERT_TRUE(file.commit(error)) << error;
  EXPECT_EQ(fileBytes(path), "later");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FileInAFolder, LandsInTheFolderItWasOpenedInThoughThatWasRenamed) {
  const fs::path swap = folder / "swap", old = folder / "swap.old";
  fs::create_directory(swap);
  AtomicFile file;
  std::string error;
  ASSERT_TRUE(file.open(swap / "r.gif", error)) << error;
  std::fputs("recording", file.stream());
  fs::rename(swap, old);
  // A new folder takes the old path before the commit. Were the path looked up again at the end,
  // the file would land here and not in the folder that was opened.
  fs::create_directory(swap);
  ASSERT_TRUE(file.commit(error)) << error;
  EXPECT_EQ(fileBytes(old / "r.gif"), "recording");
  EXPECT_EQ(std::distance(fs::directory_iterator(old), {}), 1) << "a temporary file is left";
  EXPECT_TRUE(fs::is_empty(swap));
}

// Both ways of telling are covered. x.gif does not exist, so its spellings can agree only by
// folder and name; there.png and link.png do exist under different names and agree only as one
// file on the disk.
TEST_F(FileInAFolder, TwoPathsToOneFileAreTold) {
  const fs::path sub = folder / "sub";
  fs::create_directory(sub);
  std::ofstream(folder / "there.png") << "x";
  fs::create_hard_link(folder / "there.png", folder / "link.png");
  fs::create_directory_symlink(sub, folder / "via");
  const fs::path current = fs::current_path();
  // The relative paths in the table are meant from inside `sub`. The current folder belongs to the
  // whole process, so it is put back at the end of the test.
  fs::current_path(sub);
  const struct {
    std::string one, other;
    bool same;
  } cases[] = {
      {"x.gif", "x.gif", true},
      {"./x.gif", "x.gif", true},
      {"../sub/x.gif", "x.gif", true},
      {"x.gif", (sub / "x.gif").string(), true},
      {(folder / "via/x.gif").string(), "x.gif", true},
      {"../there.png", "../link.png", true},
      {"x.gif", "y.gif", false},
      {"x.gif", "../x.gif", false},
      {"../there.png", "../there.gif", false},
      {"-", "x.gif", false},
  };
  // EXPECT and not ASSERT: a failed case must not leave the test before the current folder is
  // restored.
  for (const auto& c : cases)
    EXPECT_EQ(AtomicFile::sameFile(c.one, c.other), c.same) << c.one << " and " << c.other;
  fs::current_path(current);
}

// What may stand at the path, made by the case, and what is said about it.
struct TargetCase {
  const char* name;
  // Called twice in a test, for two names in one folder, so it may depend only on the path it is
  // given.
  std::function<void(const fs::path&)> make;
  const char* said;  // part of the refusal
};

// Found by GoogleTest through the argument's type; it keeps the output to the case's name.
void PrintTo(const TargetCase& c, std::ostream* out) { *out << c.name; }

// Inherits the folder as well as the parameter, so each kind of target gets a folder of its own.
class RefusedTarget : public FileInAFolder, public ::testing::WithParamInterface<TargetCase> {};

// Nothing at the path is touched: not replaced, not followed, not opened.
TEST_P(RefusedTarget, IsRefusedBeforeAndAtTheEndAndStaysAsItWas) {
  const fs::path path = folder / "target";
  // The symbolic link case points at this file by name, so it must exist before make() runs. Its
  // bytes show at the end whether anything was written through the link.
  const fs::path pointee = folder / "pointee";
  std::ofstream(pointee) << "pointee";
  GetParam().make(path);
  // symlink_status reports on the link itself, where status would report on what it points to and
  // miss a replaced link.
  const auto before = fs::symlink_status(path);

  const std::string refused = AtomicFile::checkTarget(path);
  EXPECT_NE(refused.find(GetParam().said), std::string::npos) << refused;

  // Made only after the check, it is still refused when the file would land.
  const fs::path late = folder / "late";
  AtomicFile file;
  std::string error;
  // Nothing stands at `late` yet, so open() has to succeed; only then can the refusal below come
  // from commit().
  ASSERT_TRUE(file.open(late, error)) << error;
  GetParam().make(late);
  EXPECT_FALSE(file.commit(error));
  EXPECT_NE(error.find(GetParam().said), std::string::npos) << error;

  EXPECT_EQ(fs::symlink_status(path).type(), before.type());
  EXPECT_EQ(fs::symlink_status(path).permissions(), before.permissions());
  EXPECT_EQ(fileBytes(pointee), "pointee");
  // The folder rightly holds the pointee and both targets, so leftovers are told by their prefix
  // and not by a count. `file` is still alive here, which means the failed commit itself must have
  // cleared up, not the destructor.
  std::size_t leftOver = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(".pelmorin")) ++leftOver;
  EXPECT_EQ(leftOver, 0u);
}

// bind() creates the entry in the filesystem, and closing the descriptor does not remove it, so a
// socket nobody listens on stays at the path. The path has to fit in sun_path, as snprintf cuts
// off the rest.
void makeSocket(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

// The dangling link is a case of its own because a check that follows links finds nothing there
// and would take the name for a free one. The names become parts of test names, so they may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedTarget,
    ::testing::Values(
        TargetCase{"symbolicLink",
                   [](const fs::path& p) { fs::create_symlink(p.parent_path() / "pointee", p); },
                   "symbolic link"},
        TargetCase{"danglingLink",
                   [](const fs::path& p) { fs::create_symlink(p.parent_path() / "nowhere", p); },
                   "symbolic link"},
        TargetCase{"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
                   "FIFO"},
        TargetCase{"socket", makeSocket, "socket"},
        TargetCase{"folder", [](const fs::path& p) { fs::create_directory(p); }, "folder"},
        TargetCase{"readOnlyFile",
                   [](const fs::path& p) {
                     std::ofstream(p) << "keep me";
                     fs::permissions(p, static_cast<fs::perms>(0444));
                   },
                   "read-only"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(AtomicFileTarget, ADeviceIsNeverReplaced) {
  for (const char* device : {"/dev/full", "/dev/null"}) {
    // The check must refuse whoever runs the test, while open() may go either way depending on the
    // rights to /dev.
    EXPECT_NE(AtomicFile::checkTarget(device).find("is a device"), std::string::npos) << device;
    AtomicFile file;
    std::string error;
    // Opening is allowed only for a folder one may write in; /dev may be
    // writable for root, and then the landing is refused all the same.
    if (!file.open(device, error)) continue;
    EXPECT_FALSE(file.commit(error)) << device;
    EXPECT_TRUE(fs::is_character_file(device)) << device;
  }
}

// 255 bytes is the usual limit for one name on Linux filesystems. A temporary name made by adding
// to the target's would go over it, although the target itself fits.
TEST_F(FileInAFolder, TheTemporaryNameFitsWhateverNameTheFolderAllows) {
  const fs::path longest = folder / std::string(255, 'n');
  EXPECT_EQ(AtomicFile::checkTarget(longest), "");
  std::string error;
  ASSERT_TRUE(write(longest, "picture", error)) << error;
  EXPECT_EQ(fileBytes(longest), "picture");

  // One byte over the limit: the refusal has to carry the system's own reason as well as the whole
  // name.
  const fs::path tooLong = folder / std::string(256, 'n');
  const std::string refused = AtomicFile::checkTarget(tooLong);
  EXPECT_NE(refused.find("File name too long"), std::string::npos) << refused;
  EXPECT_NE(refused.find(std::string(256, 'n')), std::string::npos) << "it names the file";
}

TEST(AtomicFileTarget, PlacesThatCannotHoldAFileAreRefused) {
  // In turn: a folder that does not exist, no path, a path that ends in a folder and so names no
  // file, and a folder that exists but in which no file can be created.
  for (const char* path : {"/nonexistent-pelmorin/x.png", "", "/tmp/", "/proc/x.png"})
    EXPECT_NE(AtomicFile::checkTarget(path), "") << path;
}

}  // namespace
}  // namespace pelmorin
