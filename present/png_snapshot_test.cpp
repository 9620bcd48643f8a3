/*
 * Writes pictures to real files, reads them back with the test reader and compares pixels and
 * palette, then tries paths where no file can be made.
 */
#include "present/png_snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/png_reader.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;

TEST(PngSnapshot, WritesEveryColourNumberBack) {
  const fs::path folder = fs::temp_directory_path() / "pelmorin-png-test";
  fs::create_directories(folder);
  Picture picture;
  // 7 shares no factor with 16, so 16 neighbours in a row carry all 16 numbers; the top row starts
  // 0, 7, 14, 5, and packing a pair the wrong way round would show.
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x)
      picture.at(x, y) = static_cast<std::uint8_t>((x * 7 + y) % 16);
  std::string error;
  const std::string path = (folder / "all.png").string();
  ASSERT_TRUE(checkSnapshotPath(path, error)) << error;
  EXPECT_TRUE(fs::is_empty(folder)) << "the check leaves nothing behind";
  ASSERT_TRUE(writeSnapshot(picture, path, error)) << error;
  const auto read = testing::readIndexedPng(path);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->picture == picture);
  EXPECT_EQ(read->palette, std::vector<std::uint32_t>(paletteRgb.begin(), paletteRgb.end()));
  // Writing again replaces the file whole.
  picture.pixels.fill(3);
  ASSERT_TRUE(writeSnapshot(picture, path, error)) << error;
  EXPECT_TRUE(testing::readIndexedPng(path)->picture == picture);
  // One entry means neither write left its temporary file beside the picture.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
  fs::remove_all(folder);
}

TEST(PngSnapshot, RefusesPlacesThatCannotHoldAPicture) {
  std::string error;
  for (const char* path : {"/nonexistent-pelmorin/x.png", "/tmp", "/tmp/", "", "/proc/x.png"}) {
    // Clearing first makes each path produce its own message.
    error.clear();
    EXPECT_FALSE(checkSnapshotPath(path, error)) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
  Picture picture;
  EXPECT_FALSE(writeSnapshot(picture, "/nonexistent-pelmorin/x.png", error));
}

}  // namespace
}  // namespace pelmorin
