/*
 * Points standard error at /dev/null for an object's lifetime, then puts the saved descriptor
 * back; an atomic copy of the outermost one lets speakAgain work without the object.
 */
#include "process/quiet_errors.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace pelmorin {
namespace {
// Standard error as it was before the outermost quiet one.
std::atomic<int> loud{-1};
}  // namespace

QuietStandardError::QuietStandardError() {
  std::fflush(stderr);
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere < 0) return;
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ >= 0) {
    int none = -1;
    // Succeeds only while loud is -1, so a nested object leaves the outer one's descriptor there.
    loud.compare_exchange_strong(none, saved_);
    dup2(nowhere, STDERR_FILENO);
  }
  close(nowhere);
}

QuietStandardError::~QuietStandardError() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  int mine = saved_;
  loud.compare_exchange_strong(mine, -1);
  close(saved_);
}

void QuietStandardError::speakAgain() {
  const int saved = loud.load();
  if (saved >= 0) dup2(saved, STDERR_FILENO);
}

}  // namespace pelmorin
