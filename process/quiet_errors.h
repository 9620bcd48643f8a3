// Libraries that print their complaints on standard error (audio and video
// drivers probing for devices that are not there) would put them on the
// chart's own screen in a terminal, or beside the chart's own one line.
// While one of these lives, standard error goes nowhere.
#pragma once

namespace pelmorin {

class QuietStandardError {
 public:
  QuietStandardError();
  ~QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

  // Standard error back for good, for a last word while one of these
  // lives (on another thread, the process ending after it).
  static void speakAgain();

 private:
  int saved_ = -1;
};

}  // namespace pelmorin
