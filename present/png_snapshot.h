// The picture as an indexed PNG: pixel value = colour number, palette = the
// 16 colours. Written to a temporary file beside the target and renamed, so a
// half-written picture never appears under the given name.
#pragma once

#include <string>

#include "platform/picture.h"

namespace pelmorin {

// Whether a picture could be written at `path`; checked before anything is
// drawn. Leaves nothing behind.
bool checkSnapshotPath(const std::string& path, std::string& error);

bool writeSnapshot(const Picture& picture, const std::string& path, std::string& error);

}  // namespace pelmorin
