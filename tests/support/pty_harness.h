// Test support: runs code (the chart, say) on a fresh pseudo-terminal and
// watches it from the master side, the way a terminal emulator would.
// Header only, and for tests only: it needs libutil, which only they link.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pelmorin::testing {

// How the terminal on the master side answers the queries a program sends,
// as a terminal emulator would (answers are given as the output is read);
// by default a plain terminal without images.
struct TerminalPersona {
  std::string attributes = "\x1b[?62;22c";  // the answer to ESC [ c; "" for none
  bool answersStatus = true;                // ESC [ 5 n
  bool kittyGraphics = false;               // answers the graphics query
  int cellWidth = 0;                        // answers ESC [ 16 t, when set
  int cellHeight = 0;
  bool pixelsInWindowSize = false;  // the window size gives the text area in pixels
  int sixelWidth = 0;               // answers the sixel geometry query, when set
  int sixelHeight = 0;
  std::string colourReport;  // the answer to DECRQSS of SGR, e.g. "1$r0;38:2::1:2:3m"
  // A link's delay: each answer leaves this long after its query was read.
  std::chrono::milliseconds answerDelay{0};
  // A jittery link: each answer's bytes come apart, this long after each other.
  std::chrono::milliseconds answerByteGap{0};
  // Or each this long at most after the one before, at random from `seed`.
  std::chrono::milliseconds answerByteGapMost{0};
  unsigned seed = 1;
  // A link that loses the answers while this is set.
  bool dropsAnswers = false;
  // A link that carries the output at this many bytes a second; 0: at once.
  double outputBytesPerSecond = 0;
};

// The persona of a terminal that shows sixel images, with cells of 10 x 20.
inline TerminalPersona sixelTerminal() {
  TerminalPersona persona;
  persona.attributes = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
  persona.cellWidth = 10;
  persona.cellHeight = 20;
  persona.pixelsInWindowSize = true;
  return persona;
}

// The persona of a terminal of the kitty graphics protocol, with cells of 10 x 20.
inline TerminalPersona kittyTerminal() {
  TerminalPersona persona;
  persona.attributes = "\x1b[?62;c";
  persona.kittyGraphics = true;
  persona.cellWidth = 10;
  persona.cellHeight = 20;
  persona.pixelsInWindowSize = true;
  return persona;
}

struct PtyChild {
  pid_t pid = -1;
  int master = -1;
  std::string output;      // what was read from the terminal since it was last cleared
  std::string everything;  // all it ever read, for what the terminal was left with
  termios before{};        // the terminal's modes before the child ran
  int columns = 0;         // its size when the child started
  int rows = 0;
  int report = -1;            // read end of a pipe the child may write to
  std::optional<int> status;  // the wait status, once it has ended
  rusage usage{};             // the child's resource use, once it has ended
  TerminalPersona persona;    // how the terminal answers
  std::size_t answered = 0;   // output read up to here has been answered
  // Answers on their way, with when they reach the program.
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> answers;
  unsigned random = 0;                               // the byte gaps' state
  std::chrono::steady_clock::time_point nextRead{};  // when a capped link reads again

  PtyChild() = default;
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;
  PtyChild(PtyChild&& other) noexcept { *this = std::move(other); }
  PtyChild& operator=(PtyChild&& other) noexcept {
    std::swap(pid, other.pid);
    std::swap(master, other.master);
    std::swap(output, other.output);
    std::swap(everything, other.everything);
    std::swap(before, other.before);
    std::swap(columns, other.columns);
    std::swap(rows, other.rows);
    std::swap(report, other.report);
    std::swap(status, other.status);
    std::swap(usage, other.usage);
    std::swap(persona, other.persona);
    std::swap(answered, other.answered);
    std::swap(answers, other.answers);
    std::swap(random, other.random);
    std::swap(nextRead, other.nextRead);
    return *this;
  }
  ~PtyChild() {
    if (pid > 0 && !status) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
    if (report >= 0) close(report);
  }
};

// The window size a terminal of this persona reports.
inline winsize windowSize(int columns, int rows, const TerminalPersona& persona) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  if (persona.pixelsInWindowSize) {
    size.ws_xpixel = static_cast<unsigned short>(columns * persona.cellWidth);
    size.ws_ypixel = static_cast<unsigned short>(rows * persona.cellHeight);
  }
  return size;
}

inline void resizeTerminal(const PtyChild& child, int columns, int rows) {
  const winsize size = windowSize(columns, rows, child.persona);
  ioctl(child.master, TIOCSWINSZ, &size);
}

// Runs `body` in a child whose standard streams are the new terminal's
// slave side; its return value is the exit code. The body gets the write
// end of the report pipe. The child starts only once `before` is taken.
inline PtyChild startInPty(int columns, int rows, const std::function<int(int report)>& body,
                           const TerminalPersona& persona = {}) {
  PtyChild child;
  child.persona = persona;
  child.columns = columns;
  child.rows = rows;
  int go[2];
  int report[2];
  if (pipe(go) != 0 || pipe(report) != 0) return child;
  winsize size = windowSize(columns, rows, persona);
  child.pid = forkpty(&child.master, nullptr, nullptr, &size);
  if (child.pid == 0) {
    close(go[1]);
    close(report[0]);
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(120);
    close(go[0]);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    _exit(body(report[1]));
  }
  close(go[0]);
  close(report[1]);
  child.report = report[0];
  if (child.pid > 0) {
    tcgetattr(child.master, &child.before);
    fcntl(child.master, F_SETFL, fcntl(child.master, F_GETFL) | O_NONBLOCK);
    [[maybe_unused]] const ssize_t sent = write(go[1], "g", 1);
  }
  close(go[1]);
  return child;
}

// A shell in miniature, to run as the terminal's session leader: `job` runs
// in a process group of its own in the terminal's foreground, so that a stop
// really stops it (an orphaned group would not be stopped). The job's pid
// goes to `reportFd` as a line; the exit code is the job's, or 100 plus the
// signal that ended it.
inline int runAsForegroundJob(int reportFd, const std::function<int()>& job) {
  int ready[2];
  if (pipe(ready) != 0) return 100;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[1]);
    char byte;
    if (read(ready[0], &byte, 1) != 1) _exit(101);
    close(ready[0]);
    close(reportFd);
    _exit(job());
  }
  setpgid(pid, pid);
  signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(STDIN_FILENO, pid);
  const std::string line = std::to_string(pid) + "\n";
  [[maybe_unused]] const ssize_t reported = write(reportFd, line.data(), line.size());
  close(ready[0]);
  [[maybe_unused]] const ssize_t sent = write(ready[1], "g", 1);
  close(ready[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// The first line the child reported, as runAsForegroundJob gives the pid.
inline std::string readReportLine(PtyChild& child) {
  std::string line;
  char ch;
  while (read(child.report, &ch, 1) == 1 && ch != '\n') line += ch;
  return line;
}

// The state letter of /proc/PID/stat: 'T' when stopped, '?' when unknown.
inline char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

inline void writeToChild(const PtyChild& child, std::string_view bytes);

// Sends an answer as the persona's link carries it: now, or later.
inline void answer(PtyChild& child, const std::string& bytes) {
  const TerminalPersona& p = child.persona;
  if (p.dropsAnswers) return;
  const bool apart = p.answerByteGap.count() > 0 || p.answerByteGapMost.count() > 0;
  if (p.answerDelay.count() == 0 && !apart && child.answers.empty()) {
    writeToChild(child, bytes);
    return;
  }
  auto at = std::chrono::steady_clock::now() + p.answerDelay;
  if (!child.answers.empty()) at = std::max(at, child.answers.back().first);
  if (!apart) {
    child.answers.emplace_back(at, bytes);
    return;
  }
  if (child.random == 0) child.random = p.seed * 2654435761u + 1;
  for (const char byte : bytes) {
    child.answers.emplace_back(at, std::string(1, byte));
    at += p.answerByteGap;
    if (p.answerByteGapMost.count() > 0) {
      child.random = child.random * 1664525u + 1013904223u;  // a seeded sequence
      at += std::chrono::milliseconds((child.random >> 8) %
                                      static_cast<unsigned>(p.answerByteGapMost.count() + 1));
    }
  }
}

// Sends the answers whose time has come.
inline void deliverAnswers(PtyChild& child) {
  const auto now = std::chrono::steady_clock::now();
  while (!child.answers.empty() && child.answers.front().first <= now) {
    writeToChild(child, child.answers.front().second);
    child.answers.pop_front();
  }
}

// Answers every query in the output read since the last call, in order.
inline void answerQueries(PtyChild& child) {
  const TerminalPersona& p = child.persona;
  const auto cell = [&] {
    return "\x1b[6;" + std::to_string(p.cellHeight) + ";" + std::to_string(p.cellWidth) + "t";
  };
  const auto sixel = [&] {
    return "\x1b[?2;0;" + std::to_string(p.sixelWidth) + ";" + std::to_string(p.sixelHeight) + "S";
  };
  // Each query and its answer ("" for none); the graphics query runs to its ST.
  const std::vector<std::pair<std::string, std::string>> queries = {
      {"\x1b[c", p.attributes},
      {"\x1b[5n", p.answersStatus ? "\x1b[0n" : ""},
      {"\x1b[16t", p.cellWidth > 0 ? cell() : ""},
      {"\x1b[?2;1;0S", p.sixelWidth > 0 ? sixel() : ""},
      {"\x1b_Gi=31,", p.kittyGraphics ? "\x1b_Gi=31;OK\x1b\\" : ""},
      {"\x1bP$qm\x1b\\", p.colourReport.empty() ? "" : "\x1bP" + p.colourReport + "\x1b\\"},
  };
  const std::string& out = child.output;
  std::size_t at = std::min(child.answered, out.size());
  while ((at = out.find('\x1b', at)) != std::string::npos) {
    const std::string_view rest = std::string_view(out).substr(at);
    std::size_t length = 1;
    bool cut = false;
    for (const auto& [query, answer] : queries) {
      if (rest.size() < query.size() && std::string_view(query).starts_with(rest)) cut = true;
      if (!rest.starts_with(query)) continue;
      length = query.size();
      if (query.starts_with("\x1b_G")) {
        const std::size_t end = rest.find("\x1b\\");
        if (end == std::string_view::npos) cut = true;
        length = end + 2;
      }
      if (!cut && !answer.empty()) testing::answer(child, answer);
      break;
    }
    if (cut) break;  // the rest is still to come
    at += length;
  }
  child.answered = at == std::string::npos ? out.size() : at;
}

// Forgets the output read so far.
inline void clearOutput(PtyChild& child) {
  child.output.clear();
  child.answered = 0;
}

// Reads what the terminal shows for up to `timeout`, answering queries as
// it goes; true as soon as `done` holds for the output.
inline bool readUntil(PtyChild& child, const std::function<bool(const std::string&)>& done,
                      std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done(child.output)) {
    deliverAnswers(child);
    const auto now = std::chrono::steady_clock::now();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
    if (left.count() <= 0) return false;
    left = std::min<std::chrono::milliseconds>(left, std::chrono::milliseconds(50));
    if (!child.answers.empty())
      left = std::min(left, std::chrono::ceil<std::chrono::milliseconds>(
                                std::max(child.answers.front().first - now,
                                         std::chrono::steady_clock::duration::zero())));
    // A capped link reads a little at a time, as often as it carries it.
    std::size_t most = 4096;
    if (child.persona.outputBytesPerSecond > 0) {
      if (now < child.nextRead) {
        left = std::min(left, std::chrono::ceil<std::chrono::milliseconds>(child.nextRead - now));
        std::this_thread::sleep_for(left);
        continue;
      }
      most = std::max<std::size_t>(
          1, static_cast<std::size_t>(child.persona.outputBytesPerSecond / 100));
    }
    pollfd ready{child.master, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(child.master, buffer, most);
    if (n > 0 && child.persona.outputBytesPerSecond > 0)
      child.nextRead = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(static_cast<double>(n) /
                                                         child.persona.outputBytesPerSecond));
    if (n > 0) {
      child.output.append(buffer, static_cast<std::size_t>(n));
      child.everything.append(buffer, static_cast<std::size_t>(n));
      answerQueries(child);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return done(child.output);  // slave closed
    }
  }
  return true;
}

inline bool readUntilContains(PtyChild& child, std::string_view part,
                              std::chrono::milliseconds timeout) {
  return readUntil(
      child, [&](const std::string& output) { return output.find(part) != std::string::npos; },
      timeout);
}

// Reads on until the child ends; its wait status, or nothing on timeout.
inline std::optional<int> waitForExit(PtyChild& child, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!child.status) {
    int status = 0;
    if (wait4(child.pid, &status, WNOHANG, &child.usage) == child.pid) {
      child.status = status;
      break;
    }
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    readUntil(
        child, [](const std::string&) { return false; }, std::chrono::milliseconds(20));
  }
  // What the child wrote just before it ended may still wait in the master.
  readUntil(
      child, [](const std::string&) { return false; }, std::chrono::milliseconds(20));
  return child.status;
}

inline std::string readReport(PtyChild& child) {
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(child.report, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

inline void writeToChild(const PtyChild& child, std::string_view bytes) {
  [[maybe_unused]] const ssize_t sent = write(child.master, bytes.data(), bytes.size());
}

inline termios modesNow(const PtyChild& child) {
  termios modes{};
  tcgetattr(child.master, &modes);
  return modes;
}

// The parts of the modes a program may change and must put back.
inline bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace pelmorin::testing
