// The picture as an indexed PNG: pixel value = colour number, palette = the
// 16 colours. Written as an AtomicFile, so a half-written picture never
// appears under the given name ("-" writes it to standard output).
#pragma once

#include <string>

#include "output/atomic_file.h"
#include "platform/picture.h"

namespace pelmorin {

bool writeSnapshot(const Picture& picture, const std::string& path, std::string& error);
// In `file`, which may hold the folder of `path` from the start.
bool writeSnapshot(const Picture& picture, AtomicFile& file, const std::string& path,
                   std::string& error);

}  // namespace pelmorin
