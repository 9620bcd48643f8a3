// The chart must draw the committed pictures of tests/golden/pictures.txt
// byte for byte. A picture that differs is left beside the expected one as
// NAME.actual.png, with NAME.diff.png marking every pixel that differs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "output/png_snapshot.h"
#include "tests/support/files.h"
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

// Unchanged pixels dimmed to dark grey where lit, changed ones in light red.
Picture differences(const Picture& expected, const Picture& actual) {
  Picture diff;
  for (std::size_t i = 0; i < diff.pixels.size(); ++i) {
    if (expected.pixels[i] != actual.pixels[i]) diff.pixels[i] = 12;
    else diff.pixels[i] = expected.pixels[i] != 0 ? 8 : 0;
  }
  return diff;
}

class GoldenPicture : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenPicture, IsDrawnByteForByte) {
  const Golden& golden = GetParam();
  const fs::path expected = fs::path(PELMORIN_SOURCE_DIR) / golden.picture;
  const fs::path stem = expected.parent_path() / expected.stem();
  const fs::path actual = stem.string() + ".actual.png";
  const fs::path diff = stem.string() + ".diff.png";
  fs::remove(actual);
  fs::remove(diff);

  std::vector<std::string> arguments = {"--display=headless"};
  arguments.insert(arguments.end(), golden.options.begin(), golden.options.end());
  arguments.push_back("--snapshot=" + actual.string());
  const auto run = testing::runChartProgram(arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  const std::string want = testing::fileBytes(expected), got = testing::fileBytes(actual);
  ASSERT_FALSE(want.empty()) << expected << " is missing";
  if (want == got) {
    fs::remove(actual);
    return;
  }
  std::string written = actual.string();
  const auto wantPicture = testing::readIndexedPng(expected);
  const auto gotPicture = testing::readIndexedPng(actual);
  std::string error;
  if (wantPicture && gotPicture &&
      writeSnapshot(differences(wantPicture->picture, gotPicture->picture), diff, error))
    written += " and " + diff.string();
  ADD_FAILURE() << golden.picture << " is not what the chart draws now; it drew " << written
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
