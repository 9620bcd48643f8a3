// The chart must draw the committed pictures of tests/golden/pictures.txt
// pixel for pixel, in their palette: compared decoded, so that a new PNG
// library which packs the same picture otherwise fails nothing. A picture
// that differs is left in a temporary folder, named in the failure, as
// NAME.actual.png beside NAME.diff.png marking every pixel that differs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/picture_difference.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;

struct Golden {
  std::string picture;               // relative to the source folder
  std::vector<std::string> options;  // as in the list
};

void PrintTo(const Golden& g, std::ostream* out) { *out << g.picture; }

std::vector<Golden> goldenPictures() {
  std::ifstream list(std::string(PELMORIN_SOURCE_DIR) + "/tests/golden/pictures.txt");
  std::vector<Golden> pictures;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Golden golden;
    std::getline(fields, golden.picture, '\t');
    for (std::string option; std::getline(fields, option, '\t');) golden.options.push_back(option);
    pictures.push_back(golden);
  }
  return pictures;
}

class GoldenPicture : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenPicture, IsDrawnPixelForPixel) {
  const Golden& golden = GetParam();
  const fs::path expected = fs::path(PELMORIN_SOURCE_DIR) / golden.picture;
  const std::string name = expected.stem().string();
  testing::TemporaryFolder folder("golden");
  const std::string actual = folder.file(name + ".actual.png");

  std::vector<std::string> arguments = {"--display=headless"};
  arguments.insert(arguments.end(), golden.options.begin(), golden.options.end());
  arguments.push_back("--snapshot=" + actual);
  const auto run = testing::runChartProgram(arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  const auto want = testing::readIndexedPng(expected);
  ASSERT_TRUE(want) << expected << " is missing or not a whole indexed picture";
  const auto got = testing::readIndexedPng(actual);
  ASSERT_TRUE(got) << "the chart's snapshot does not decode";
  std::string difference = testing::paletteDifference(want->palette, got->palette);
  const std::string pixels = testing::pixelDifference(want->picture, got->picture);
  difference += (difference.empty() || pixels.empty() ? "" : "; ") + pixels;
  if (difference.empty()) return;

  folder.keep();
  std::string drawn = actual;
  const std::string diff = folder.file(name + ".diff.png");
  if (!pixels.empty() && testing::writeDifferencePicture(want->picture, got->picture, diff))
    drawn += " (" + diff + " marks the pixels that differ)";
  ADD_FAILURE() << golden.picture << " is not what the chart draws now: " << difference
                << ". It drew " << drawn
                << ". If the change is meant, look at the picture and run "
                   "tests/refresh_golden.sh to make the list again.";
}

INSTANTIATE_TEST_SUITE_P(Pictures, GoldenPicture, ::testing::ValuesIn(goldenPictures()),
                         [](const auto& test) {
                           std::string name = fs::path(test.param.picture).stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace pelmorin
