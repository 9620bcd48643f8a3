// The Linux console's font: whether it holds the half and full blocks, asked
// of the console itself (its map from Unicode to the font's glyphs).
#pragma once

#include <optional>

namespace pelmorin {

// Nothing when `fd` is no console, or it cannot be asked.
std::optional<bool> consoleFontHasBlocks(int fd);

}  // namespace pelmorin
