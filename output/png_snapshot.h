// The picture as an indexed PNG: pixel value = colour number, palette = the
// 16 colours. Written as an AtomicFile, so a half-written picture never
// appears under the given name ("-" writes it to standard output).
#pragma once

#include <string>

#include "platform/picture.h"

namespace pelmorin {

bool writeSnapshot(const Picture& picture, const std::string& path, std::string& error);

}  // namespace pelmorin
