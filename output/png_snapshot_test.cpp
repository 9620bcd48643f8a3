/*
 * Checks writeSnapshot by reading its files back: pixels and palette must survive the trip, a
 * second write must replace the first, and an unusable folder must yield an error naming it.
 */
#include "output/png_snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/png_reader.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;

TEST(PngSnapshot, WritesEveryColourNumberBack) {
  const testing::TemporaryFolder temporary("png");
  const fs::path& folder = temporary.path();
  Picture picture;
  // Since 7 and 16 share no factor, any 16 neighbours in a row show all 16 colours. Row 0 starts
  // 0, 7, 14, 5, so swapped pixels within a byte would show.
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x)
      picture.at(x, y) = static_cast<std::uint8_t>((x * 7 + y) % 16);
  std::string error;
  const std::string path = (folder / "all.png").string();
  ASSERT_TRUE(writeSnapshot(picture, path, error)) << error;
  const auto read = testing::readIndexedPng(path);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->picture == picture);
  EXPECT_EQ(read->palette, std::vector<std::uint32_t>(paletteRgb.begin(), paletteRgb.end()));
  // Writing again replaces the file whole.
  picture.pixels.fill(3);
  ASSERT_TRUE(writeSnapshot(picture, path, error)) << error;
  EXPECT_TRUE(testing::readIndexedPng(path)->picture == picture);
  // A single entry means no temporary file stayed beside the picture.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
}

TEST(PngSnapshot, NoFolderNoPicture) {
  std::string error;
  EXPECT_FALSE(writeSnapshot(Picture{}, "/nonexistent-pelmorin/x.png", error));
  EXPECT_NE(error.find("/nonexistent-pelmorin"), std::string::npos) << error;
}

}  // namespace
}  // namespace pelmorin
