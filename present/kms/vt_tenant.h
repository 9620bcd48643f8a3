// The chart as a tenant of the Linux virtual terminal on standard input: the
// tty raw (ISIG kept, so Ctrl+C is SIGINT as anywhere), the console's text
// drawing off (KD_GRAPHICS), and VT switches handed to us (VT_PROCESS) so
// that the screen is given up when another VT is chosen and taken again when
// ours comes back. Everything is put back on every way out: close(), the
// destructor, and a crash, from the signal handler (only ioctls there).
// One tenant at a time.
#pragma once

#include <string>

namespace pelmorin {

// Whether `fd` is a Linux virtual terminal.
bool isVirtualTerminal(int fd);

class VtTenant {
 public:
  VtTenant() = default;
  VtTenant(const VtTenant&) = delete;
  VtTenant& operator=(const VtTenant&) = delete;
  ~VtTenant() { close(); }

  // Takes the VT on `fd`; false and why when it cannot.
  bool open(int fd, std::string& error);
  void close();

  // A descriptor that becomes readable when a VT switch asks something of
  // us; drain it with takeRequests().
  int wakeFd() const { return wake_[0]; }

  enum class Request { none, release, acquire };
  // The latest switch request since last asked (a release then an acquire
  // before we looked is an acquire: ours again).
  Request takeRequest();
  // Lets the switch away go ahead, once the screen is given up.
  void allowRelease();
  // Acknowledges that the VT is ours again.
  void acknowledgeAcquire();

 private:
  int fd_ = -1;
  int wake_[2] = {-1, -1};
};

}  // namespace pelmorin
