// The chart must draw the committed pictures of tests/golden/pictures.txt
// pixel for pixel, in their palette: compared decoded, so that a new PNG
// library which packs the same picture otherwise fails nothing. A picture
// that differs is left in a temporary folder, named in the failure, as
// NAME.actual.png beside NAME.diff.png marking every pixel that differs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "output/png_snapshot.h"
#include "tests/support/files.h"
#include "tests/support/picture_difference.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;

// One entry of the list: a picture's path followed by the options that draw it, all separated by
// tabs.
struct Golden {
  std::string picture;               // relative to the source folder
  std::vector<std::string> options;  // as in the list
};

void PrintTo(const Golden& g, std::ostream* out) { *out << g.picture; }

// GoogleTest calls this while it registers the tests, before any of them runs. A list that can't
// be opened gives no entries and no error here, since the first getline already fails.
std::vector<Golden> goldenPictures() {
  std::ifstream list(std::string(PELMORIN_SOURCE_DIR) + "/tests/golden/pictures.txt");
  std::vector<Golden> pictures;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Golden golden;
    // Splitting at tabs rather than at spaces lets one option hold a space: "--at=06-21-2026
    // 12:00:00" reaches the program as a single argument.
    std::getline(fields, golden.picture, '\t');
    for (std::string option; std::getline(fields, option, '\t');) golden.options.push_back(option);
    pictures.push_back(golden);
  }
  return pictures;
}

// How NAME.actual.png in `folder` differs from the golden picture, both
// decoded: "" when in nothing. Otherwise the folder is kept, with
// NAME.diff.png marking the pixels that differ, and the answer says where.
std::string goldenDifference(const fs::path& golden, testing::TemporaryFolder& folder,
                             const std::string& name) {
  // The caller must have had NAME.actual.png drawn into `folder` already; here it is only read.
  const std::string actual = folder.file(name + ".actual.png");
  const auto want = testing::readIndexedPng(golden);
  // This return and the next come before folder.keep(), so a picture that can't be read is
  // reported without keeping the folder.
  if (!want) return golden.string() + " is missing or not a whole indexed picture";
  const auto got = testing::readIndexedPng(actual);
  if (!got) return actual + " is missing or not a whole indexed picture";
  std::string difference = testing::paletteDifference(want->palette, got->palette);
  const std::string pixels = testing::pixelDifference(want->picture, got->picture);
  // The separator goes in only when both parts have text: palette "A" and pixels "B" give "A; B",
  // while either one alone stands without a stray "; ".
  difference += (difference.empty() || pixels.empty() ? "" : "; ") + pixels;
  if (difference.empty()) return "";

  folder.keep();
  std::string drawn = actual;
  const std::string diff = folder.file(name + ".diff.png");
  // When only the palettes differ there is no pixel to mark, so no diff picture is written and the
  // answer names just the actual one. The same happens if writing the diff picture fails.
  if (!pixels.empty() && testing::writeDifferencePicture(want->picture, got->picture, diff))
    drawn += " (" + diff + " marks the pixels that differ)";
  return difference + ". It drew " + drawn;
}

class GoldenPicture : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenPicture, IsDrawnPixelForPixel) {
  const Golden& golden = GetParam();
  const fs::path expected = fs::path(PELMORIN_SOURCE_DIR) / golden.picture;
  // The stem names the files in the temporary folder: tests/golden/noon.png would give "noon",
  // drawn to noon.actual.png.
  const std::string name = expected.stem().string();
  testing::TemporaryFolder folder("golden");

  std::vector<std::string> arguments = {"--display=headless"};
  arguments.insert(arguments.end(), golden.options.begin(), golden.options.end());
  arguments.push_back("--snapshot=" + folder.file(name + ".actual.png"));
  const auto run = testing::runChartProgram(arguments);
  // A failed run stops the test here, so the failure shows the program's own error text and not
  // merely a missing picture.
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  const std::string difference = goldenDifference(expected, folder, name);
  EXPECT_EQ(difference, "") << golden.picture
                            << " is not what the chart draws now. If the change is meant, look "
                               "at the picture and run tests/refresh_golden.sh to make the list "
                               "again.";
}

INSTANTIATE_TEST_SUITE_P(Pictures, GoldenPicture, ::testing::ValuesIn(goldenPictures()),
                         [](const auto& test) {
                           // GoogleTest takes only letters, digits and underscores in a test name,
                           // so a stem such as "new-year" becomes "new_year". Two stems that come
                           // out alike would clash, because names within a suite must be unique.
                           std::string name = fs::path(test.param.picture).stem().string();
                           // isalnum is undefined for negative values, which a plain char may
                           // hold, hence the cast to unsigned char.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A picture as another PNG library might pack it: eight bits a pixel and
// no compression, in this palette.
void writeRepacked(const Picture& picture, const std::vector<std::uint32_t>& palette,
                   const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Filled before setjmp, so that no C++ object with a destructor is created in the stretch of
  // code that an error in libpng may jump out of.
  std::vector<png_color> colours;
  // Each entry is 0xRRGGBB and the casts keep the low byte of each shift: 0x5555FE becomes 0x55,
  // 0x55, 0xFE.
  for (const std::uint32_t rgb : palette)
    colours.push_back({static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                       static_cast<png_byte>(rgb)});
  // setjmp gives 0 when first called. If a later libpng call fails, control comes back here with
  // another value and takes the else branch.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_compression_level(png, 0);
    // At eight bits a pixel, a row of the file has the same layout as a row of picture.pixels, so
    // rows are handed over without packing.
    png_set_IHDR(png, info, screenWidth, screenHeight, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info, which writes it out ahead of the rows.
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_write_info(png, info);
    for (int y = 0; y < screenHeight; ++y)
      png_write_row(png, &picture.pixels[static_cast<std::size_t>(y) * screenWidth]);
    png_write_end(png, info);
  } else {
    ADD_FAILURE() << "libpng could not write " << path;
  }
  // Reached after success and after a libpng error alike, so both paths release the structures and
  // close the file.
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

struct Repacking {
  const char* name;
  // Edits the pixels or palette after the golden picture is written, so the edit reaches only the
  // repacked copy.
  std::function<void(Picture&, std::vector<std::uint32_t>&)> change;
  std::string told;  // in the answer; "" when the pictures are the same
  bool diffPicture;  // NAME.diff.png written
};

void PrintTo(const Repacking& r, std::ostream* out) { *out << r.name; }

class GoldenComparison : public ::testing::TestWithParam<Repacking> {};

TEST_P(GoldenComparison, SeesPixelsAndPaletteNotTheFilesBytes) {
  const Repacking& c = GetParam();
  testing::TemporaryFolder source("golden-source"), folder("golden");
  Picture picture;
  // Row 100 repeats the colours 0 to 15, so x = 7 holds colour 7. The onePixel case relies on
  // this: it sets that pixel to 0 and expects to be told "colour 7 expected, 0 drawn".
  for (int x = 0; x < screenWidth; ++x) picture.at(x, 100) = static_cast<std::uint8_t>(x % 16);
  const std::string golden = source.file("line.png");
  std::string error;
  ASSERT_TRUE(writeSnapshot(picture, golden, error)) << error;
  std::vector<std::uint32_t> palette(paletteRgb.begin(), paletteRgb.end());
  c.change(picture, palette);
  writeRepacked(picture, palette, folder.file("line.actual.png"));
  // If both files held the same bytes, the samePixels case would pass even with a comparison of
  // raw files and so prove nothing about decoding.
  ASSERT_NE(testing::fileBytes(golden), testing::fileBytes(folder.file("line.actual.png")));

  const std::string difference = goldenDifference(golden, folder, "line");
  // With nothing to tell, goldenDifference returned before folder.keep(), so this case has no kept
  // folder to remove by hand.
  if (c.told.empty()) {
    EXPECT_EQ(difference, "");
    return;
  }
  EXPECT_THAT(difference, ::testing::HasSubstr(c.told));
  EXPECT_THAT(difference, ::testing::HasSubstr(folder.file("line.actual.png")));
  const auto diff = testing::readIndexedPng(folder.file("line.diff.png"));
  // Checked both ways: a changed pixel must leave a diff picture, and a changed palette entry
  // alone must not.
  EXPECT_EQ(diff.has_value(), c.diffPicture);
  if (c.diffPicture && diff) {
    EXPECT_EQ(diff->picture.at(7, 100), 12) << "the pixel changed, in red";
  }
  fs::remove_all(folder.path());  // kept for a person, but this one was planted
}

INSTANTIATE_TEST_SUITE_P(
    Repackings, GoldenComparison,
    ::testing::Values(
        Repacking{"samePixels", [](Picture&, std::vector<std::uint32_t>&) {}, "", false},
        Repacking{"onePixel", [](Picture& p, std::vector<std::uint32_t>&) { p.at(7, 100) = 0; },
                  "1 pixel differs, the first at (7, 100): colour 7 expected, 0 drawn", true},
        Repacking{"onePaletteEntry",
                  [](Picture&, std::vector<std::uint32_t>& palette) { palette[9] = 0x5555FE; },
                  "palette entry 9 differs", false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pelmorin
