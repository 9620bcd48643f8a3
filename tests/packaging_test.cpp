// The manual page, --help and the menu entry describe one program: the same
// options, each one the program really takes, and the binary the package
// installs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace pelmorin {
namespace {

std::string sourceFile(const std::string& relative) {
  std::ifstream in(std::string(PELMORIN_SOURCE_DIR) + "/" + relative);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Enough of roff undone to read option names: "\-" is a hyphen, "\fB" and
// "\f(BI" change the font.
std::string plainRoff(const std::string& roff) {
  static const std::regex fontChange(R"(\\f(\(..|\[[^\]]*\]|.))");
  static const std::regex hyphen(R"(\\-)");
  return std::regex_replace(std::regex_replace(roff, fontChange, ""), hyphen, "-");
}

const std::regex optionName(R"(--([a-z][a-z0-9-]*)(=?))");

std::set<std::string> optionsMentioned(const std::string& text) {
  std::set<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), optionName), end; it != end; ++it)
    names.insert("--" + (*it)[1].str());
  return names;
}

// Option name -> whether it is shown taking a value ("--frames=N").
using OptionList = std::map<std::string, bool>;

void addListed(OptionList& list, const std::string& line) {
  std::smatch match;
  if (std::regex_search(line, match, optionName))
    list["--" + match[1].str()] = match[2].length() > 0;
}

// The options --help lists: its lines that begin "  --".
OptionList helpOptions(const std::string& help) {
  OptionList list;
  for (const std::string& line : linesOf(help))
    if (line.rfind("  --", 0) == 0) addListed(list, line);
  return list;
}

// The options the manual lists: the tag after each .TP in its OPTIONS section.
OptionList manualOptions(const std::string& roff) {
  OptionList list;
  std::string section;
  bool tagNext = false;
  for (const std::string& line : linesOf(roff)) {
    if (line.rfind(".SH ", 0) == 0) section = line.substr(4);
    if (section == "OPTIONS" && tagNext) addListed(list, plainRoff(line));
    tagNext = line == ".TP";
  }
  return list;
}

std::string manualPage() { return sourceFile("packaging/pelmorin-chart.6"); }

TEST(ManualPage, ListsTheOptionsHelpLists) {
  const auto help = testing::runChartProgram({"--help"});
  ASSERT_EQ(help.exitStatus, 0) << help.err;
  const OptionList fromHelp = helpOptions(help.out);
  const OptionList fromManual = manualOptions(manualPage());
  ASSERT_FALSE(fromHelp.empty()) << help.out;
  ASSERT_FALSE(fromManual.empty()) << "no .TP tags under .SH OPTIONS";
  // Names and whether each takes a value; a map prints both sides on failure.
  EXPECT_EQ(fromManual, fromHelp);
}

TEST(ManualPage, MentionsOnlyListedOptions) {
  const auto help = testing::runChartProgram({"--help"});
  ASSERT_EQ(help.exitStatus, 0) << help.err;
  const std::string manual = plainRoff(manualPage());
  const struct {
    const char* where;
    std::string text;
    OptionList listed;
  } cases[] = {
      {"--help", help.out, helpOptions(help.out)},
      {"the manual page", manual, manualOptions(manualPage())},
  };
  for (const auto& c : cases)
    for (const std::string& name : optionsMentioned(c.text))
      EXPECT_TRUE(c.listed.count(name))
          << c.where << " mentions " << name << " but does not list it";
}

// Each listed option, given a value exactly when the manual shows one, is
// taken by the program; --version then ends it before values are checked.
TEST(ManualPage, ListsOnlyOptionsTheProgramTakes) {
  for (const auto& [name, takesValue] : manualOptions(manualPage())) {
    const auto run = testing::runChartProgram({takesValue ? name + "=x" : name, "--version"});
    EXPECT_EQ(run.exitStatus, 0) << name << ": " << run.err;
    EXPECT_EQ(run.err, "") << name;
  }
}

std::map<std::string, std::string> desktopEntry() {
  std::map<std::string, std::string> keys;
  std::string group;
  for (const std::string& line : linesOf(sourceFile("packaging/pelmorin-chart.desktop"))) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      group = line;
      continue;
    }
    const auto equals = line.find('=');
    if (group == "[Desktop Entry]" && equals != std::string::npos)
      keys[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return keys;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> list;
  std::istringstream in(text);
  for (std::string word; in >> word;) list.push_back(word);
  return list;
}

TEST(DesktopEntry, StartsTheInstalledBinaryFullScreenInAWindow) {
  auto entry = desktopEntry();
  const std::vector<std::string> exec = words(entry["Exec"]);
  ASSERT_FALSE(exec.empty()) << "no Exec key in [Desktop Entry]";
  // Installed into bin/ under the built file's name, found on PATH.
  const std::string installed = std::filesystem::path(PELMORIN_CHART_BINARY).filename();
  EXPECT_EQ(exec[0], installed);
  if (entry.count("TryExec")) {
    EXPECT_EQ(entry["TryExec"], installed);
  }
  EXPECT_EQ(entry["Terminal"], "false");
  EXPECT_EQ(entry["Type"], "Application");
  EXPECT_EQ(entry["Icon"], installed) << "the icons are installed as " << installed << ".png";

  const std::vector<std::string> arguments(exec.begin() + 1, exec.end());
  for (const std::string& argument : arguments) {
    EXPECT_NE(argument, "--windowed") << "the menu starts it full-screen";
    if (argument.rfind("--display=", 0) == 0) {
      EXPECT_EQ(argument, "--display=window");
    }
  }
  std::vector<std::string> check = arguments;
  check.push_back("--version");
  const auto run = testing::runChartProgram(check);
  EXPECT_EQ(run.exitStatus, 0) << entry["Exec"] << ": " << run.err;
}

TEST(DebianChangelog, NewestEntryIsThisVersion) {
  const auto lines = linesOf(sourceFile("packaging/changelog.Debian"));
  ASSERT_FALSE(lines.empty());
  const std::regex top(R"(^pelmorin-chart \(([^-)]+)-([0-9][^)]*)\) [a-z-]+; urgency=[a-z]+$)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[0], match, top)) << lines[0];
  EXPECT_EQ(match[1].str(), PELMORIN_VERSION) << "add a changelog entry for the new version";
}

}  // namespace
}  // namespace pelmorin
