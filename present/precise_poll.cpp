// Before any header: fortification is what mistakes the timeout's form.
#undef _FORTIFY_SOURCE

#include "present/precise_poll.h"

namespace pelmorin {

int precisePoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
  return ppoll(fds, count, timeout, mask);
}

}  // namespace pelmorin
