// Placeholder until the glyph table lands: every character as one box.
#include "platform/font.h"

namespace pelmorin {
namespace {
constexpr Glyph box = {0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00};
}
const Glyph& glyphFor(unsigned char) { return box; }
const Glyph& replacementGlyph() { return box; }
}  // namespace pelmorin
