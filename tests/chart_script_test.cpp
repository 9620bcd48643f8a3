// ./chart.sh as a newcomer first types it: asked for its usage, it says it
// and ends well, before it installs or builds anything.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace pelmorin {
namespace {

struct ScriptRun {
  std::string out;
  int exitStatus = -1;
};

// The script's standard output and status; its standard error is dropped.
ScriptRun runScript(const std::string& arguments) {
  const std::string command = "cd '" + std::string(PELMORIN_SOURCE_DIR) + "' && sh ./chart.sh " +
                              arguments + " 2>/dev/null";
  ScriptRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.out.append(buffer, n);
  const int status = pclose(pipe);
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  return run;
}

TEST(ChartScript, HelpPrintsTheUsageAndSucceeds) {
  const ScriptRun help = runScript("--help");
  EXPECT_EQ(help.exitStatus, 0);
  for (const char* command : {"run [OPTION...]", "test", "bench", "package [--arch=ARCH]",
                              "web [--port=N]", "help, --help, -h"})
    EXPECT_NE(help.out.find("\n  " + std::string(command)), std::string::npos) << command;
  for (const char* same : {"-h", "help"}) {
    const ScriptRun run = runScript(same);
    EXPECT_EQ(run.exitStatus, 0) << same;
    EXPECT_EQ(run.out, help.out) << same;
  }
}

// A command it does not have is the user's mistake: the usage goes to
// standard error, and the status is 2.
TEST(ChartScript, AnUnknownCommandIsRefused) {
  for (const char* wrong : {"frobnicate", "--run", "-x"}) {
    const ScriptRun run = runScript(wrong);
    EXPECT_EQ(run.exitStatus, 2) << wrong;
    EXPECT_EQ(run.out, "") << wrong;
  }
}

}  // namespace
}  // namespace pelmorin
