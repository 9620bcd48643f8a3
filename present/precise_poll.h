// ppoll as the C library means it. Debian 12's glibc (2.36), built with
// _FORTIFY_SOURCE on a 32-bit target with a 64-bit time_t (armhf, i386),
// hands the kernel the timeout in the 32-bit form through its fortified
// ppoll: a wait then reads as none and returns at once, so every wait spins.
// This one is compiled without fortification, and takes the 64-bit call.
#pragma once

#include <poll.h>
#include <signal.h>
#include <time.h>

namespace pelmorin {

int precisePoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask);

}  // namespace pelmorin
