#include "program/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace pelmorin {
namespace {

ParsedOptions parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "pelmorin-chart");
  std::vector<const char*> argv;
  for (const auto& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  return parseOptions(static_cast<int>(arguments.size()), argv.data());
}

// Errors echo what was typed; control characters in it come out escaped, so
// the error stays one line and no escape sequence reaches the terminal.
TEST(OptionErrors, ControlCharactersInArgumentsAreShownEscaped) {
  const struct {
    std::vector<std::string> arguments;
    const char* shown;
  } cases[] = {
      {{"\n"}, "unexpected argument '\\n'"},  // the fuzzer's first finding
      {{"--display=tv\r\n"}, "got 'tv\\x0D\\n'"},
      {{"--at=01-01-2026\t12:00:00"}, "got '01-01-2026\\t12:00:00'"},
      {{"--frames=\x1b[2J"}, "got '\\x1B[2J'"},
      {{"--fps=1\x7f"}, "got '1\\x7F'"},
      {{"--co\nlour=red"}, "unknown option '--co\\nlour=red'"},
      {{"--sn\napshot="}, "unknown option '--sn\\napshot='"},
      {{"--mute=\n"}, "\\n"},
  };
  for (const auto& c : cases) {
    const ParsedOptions parsed = parse(c.arguments);
    const std::string& error = parsed.error;
    ASSERT_FALSE(error.empty()) << c.shown;
    EXPECT_EQ(error.find_first_of("\n\r\t\x1b\x7f"), std::string::npos) << error;
    EXPECT_NE(error.find(c.shown), std::string::npos) << error;
  }
}

// Every fault in the options is the chart's own line, naming the option and
// its form; nothing of the parser library's wording leaks through.
TEST(OptionErrors, EachFormGetsItsOwnLine) {
  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"--mute=bogus"}, "--mute: takes no value, got '--mute=bogus'"},
      {{"--frozen=false"}, "--frozen: takes no value, got '--frozen=false'"},
      {{"--help=no"}, "--help: takes no value, got '--help=no'"},
      {{"--frames=1", "--frames"}, "--frames: missing its value, as --frames=N"},
      {{"--frames", "--mute"}, "--frames: missing its value, as --frames=N"},
      {{"--snapshot="}, "--snapshot: the value after '=' is missing, as --snapshot=FILE.png"},
      {{"--", "extra"}, "unexpected argument 'extra'; the chart takes options only"},
      {{"extra"}, "unexpected argument 'extra'; see pelmorin-chart --help"},
      {{"-"}, "unexpected argument '-'; see pelmorin-chart --help"},
      {{"-x"}, "unknown option '-x'; see pelmorin-chart --help"},
      {{"--fps=0x10"}, "--fps: expected a number above 0 or max, as --fps=N, got '0x10'"},
      {{"--fps= 30"}, "--fps: expected a number above 0 or max, as --fps=N, got ' 30'"},
      {{"--fps=1e400"}, "--fps: expected a number above 0 or max, as --fps=N, got '1e400'"},
      {{"--frames= 5"}, "--frames: expected a whole number of 1 or more, as --frames=N, got ' 5'"},
      {{"--display=window "},
       "--display: expected auto, window, terminal, kms or headless, got 'window '"},
      {{"--frames=1234567890123456789"},
       "--frames: at most 999999999999999999, got '1234567890123456789'"},
      {{"--snapshot=sky.gif"},
       "--snapshot: writes a PNG picture; a GIF such as 'sky.gif' is made by --record=FILE.gif"},
      {{"--snapshot=/tmp/Sky.GIF"},
       "--snapshot: writes a PNG picture; a GIF such as '/tmp/Sky.GIF' is made by "
       "--record=FILE.gif"},
      {{"--record=turn.png"},
       "--record: writes a GIF recording; a PNG such as 'turn.png' is made by "
       "--snapshot=FILE.png"},
      {{"--record", "a.b.Png"},
       "--record: writes a GIF recording; a PNG such as 'a.b.Png' is made by "
       "--snapshot=FILE.png"},
      {{"--", "-h"}, "unexpected argument '-h'; the chart takes options only"},
      {{"-hh"}, "unknown option '-hh'; see pelmorin-chart --help"},
      {{"-h=1"}, "unknown option '-h=1'; see pelmorin-chart --help"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.arguments).error, c.error) << c.arguments.front();
}

// Only the other kind's extension is refused: any other name is the user's.
TEST(Options, OutputNamesThatAreNotTheOtherKindAreTaken) {
  const struct {
    const char* snapshot;
    const char* record;
  } cases[] = {
      {"sky.png", "turn.gif"},         {"-", "turn.GIF"},     {"gif", "png"},
      {"sky.gif.png", "turn.png.gif"}, {"skygif", "turnpng"}, {"sky.gifs", "turn.pngx"},
      {"sky", "folder.png/turn"},
  };
  for (const auto& c : cases) {
    const ParsedOptions parsed =
        parse({std::string("--snapshot=") + c.snapshot, std::string("--record=") + c.record});
    EXPECT_EQ(parsed.error, "") << c.snapshot << " " << c.record;
    EXPECT_EQ(parsed.options.snapshot, c.snapshot);
    EXPECT_EQ(parsed.options.record, c.record);
  }
}

// -h is --help, wherever it stands among the options, and nothing else is
// then checked, as with --help.
TEST(Options, DashHIsHelp) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-h"}, {"--mute", "-h"}, {"-h", "--frames=ten"}}) {
    const ParsedOptions parsed = parse(arguments);
    EXPECT_EQ(parsed.error, "") << arguments.front();
    EXPECT_TRUE(parsed.options.help) << arguments.front();
  }
  EXPECT_FALSE(parse({"--mute"}).options.help);
}

TEST(Options, ValuesInTheirPlainForms) {
  const struct {
    std::vector<std::string> arguments;
    long long frames;
    double framesPerSecond;
  } cases[] = {
      {{"--frames=0005"}, 5, 0},
      {{"--frames", "7"}, 7, 0},
      {{"--frames=000000000000000000000000001"}, 1, 0},
      {{"--frames=999999999999999999"}, 999999999999999999, 0},
      {{"--frames=2", "--frames=3"}, 3, 0},  // the last one given
      {{"--frames=1", "--fps=.5"}, 1, 0.5},
      {{"--frames=1", "--fps=5."}, 1, 5},
      {{"--frames=1", "--fps=1e-10"}, 1, 1e-10},
      {{"--frames=1", "--fps=0.0333", "--"}, 1, 0.0333},
  };
  for (const auto& c : cases) {
    const ParsedOptions parsed = parse(c.arguments);
    ASSERT_EQ(parsed.error, "") << c.arguments.front();
    EXPECT_EQ(parsed.options.frames, c.frames) << c.arguments.front();
    EXPECT_EQ(parsed.options.framesPerSecond, c.framesPerSecond) << c.arguments.back();
  }
}

// A moment the local clocks skip would run as the hour after it and freeze
// as one that never was: it is refused, with the jump it falls in.
TEST(OptionErrors, AMomentInsideTheSpringGapIsRefused) {
  const char* saved = std::getenv("TZ");
  const std::string savedZone = saved ? saved : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  EXPECT_EQ(parse({"--at=03-29-2026 02:30:00"}).error,
            "--at: '03-29-2026 02:30:00' does not exist in this time zone: its clocks go from "
            "03-29-2026 01:59:59 straight to 03-29-2026 03:00:00");
  EXPECT_EQ(parse({"--at=03-29-2026 03:00:00"}).error, "");
  EXPECT_EQ(parse({"--at=10-25-2026 02:30:00"}).error, "") << "twice in autumn, and taken";
  if (saved) setenv("TZ", savedZone.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

// Bytes from 0x80 up are escaped too: an 8-bit terminal takes 0x80-0x9F as
// control characters (0x9B starts a control sequence), and in UTF-8 they
// are the second byte of many a letter.
TEST(OptionErrors, BytesFromC1UpAreShownEscaped) {
  const ParsedOptions parsed = parse({std::string("--display=t\xc3\xa9l\xc2\x9b") + "2J"});
  EXPECT_EQ(parsed.error,
            "--display: expected auto, window, terminal, kms or headless, got "
            "'t\\xC3\\xA9l\\xC2\\x9B2J'");
}

TEST(TerminalOptions, GraphicsAndCharsetTakeTheirNamesAndSextantsIsOneCharset) {
  EXPECT_EQ(parse({"--graphics=sixel"}).options.graphics, Graphics::sixel);
  EXPECT_EQ(parse({"--graphics=kitty"}).options.graphics, Graphics::kitty);
  EXPECT_EQ(parse({"--graphics=cells"}).options.graphics, Graphics::cells);
  EXPECT_EQ(parse({}).options.graphics, Graphics::automatic);
  EXPECT_EQ(parse({"--charset=ascii"}).options.charset, Charset::ascii);
  EXPECT_EQ(parse({"--charset=blocks"}).options.charset, Charset::blocks);
  EXPECT_EQ(parse({"--sextants"}).options.charset, Charset::sextants);
  EXPECT_EQ(parse({"--sextants", "--charset=quadrants"}).options.charset, Charset::quadrants);
  EXPECT_EQ(parse({"--charset=ascii", "--charset=auto"}).options.charset, Charset::automatic);
  EXPECT_EQ(parse({"--graphics=png"}).error,
            "--graphics: expected auto, kitty, sixel or cells, got 'png'");
  EXPECT_EQ(parse({"--charset=utf8"}).error,
            "--charset: expected auto, ascii, blocks, quadrants or sextants, got 'utf8'");
}

}  // namespace
}  // namespace pelmorin
