/*
 * Reads the console's Unicode map through ioctl, with a second try in a larger buffer when the
 * first is too small, and leaves the verdict on its code points to holdsHalfBlocks.
 */
#include "present/terminal/console_font.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <vector>

#include "present/terminal/probe.h"

namespace pelmorin {

std::optional<bool> consoleFontHasBlocks(int fd) {
  char keyboard = 0;
  if (ioctl(fd, KDGKBTYPE, &keyboard) != 0) return std::nullopt;  // not a console
  std::vector<unipair> entries(512);
  unimapdesc map{static_cast<unsigned short>(entries.size()), entries.data()};
  if (ioctl(fd, GIO_UNIMAP, &map) != 0) {
    if (errno != ENOMEM) return std::nullopt;
    entries.resize(map.entry_ct);  // it said how many it has
    map = {static_cast<unsigned short>(entries.size()), entries.data()};
    if (ioctl(fd, GIO_UNIMAP, &map) != 0) return std::nullopt;
  }
  std::vector<char32_t> codePoints;
  // entry_ct is the count the kernel gave back; checking the vector's size as well keeps the read
  // inside the buffer.
  for (std::size_t i = 0; i < map.entry_ct && i < entries.size(); ++i)
    codePoints.push_back(entries[i].unicode);
  return holdsHalfBlocks(codePoints);
}

}  // namespace pelmorin
