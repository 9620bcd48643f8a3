// How the chart's 16 colour numbers are asked of a terminal.
#pragma once

#include <string>

namespace pelmorin {

enum class ColourDepth {
  none,        // no colour at all: lit cells in reverse video
  ansi8,       // the first 8 of the terminal's own, SGR 30-37: the bright ones as their darker
  ansi16,      // the terminal's own 16 colours, SGR 30-37 / 90-97
  palette256,  // the nearest of the fixed 256-colour palette, SGR 38;5;n
  trueColour   // the palette's exact values, SGR 38;2;r;g;b
};

// The terminal's depth as COLORTERM announces it ("truecolor" or "24bit").
ColourDepth colourDepthFrom(const char* colorterm);

// Whether NO_COLOR asks for text without colour: set and not empty.
bool noColourFrom(const char* noColor);

// The entry of the 256-colour palette (16-255: the colour cube and the grey
// ramp, which themes leave alone) nearest to one of ours.
int paletteEntry(int colour);

// The ANSI colour (0-15, where 1 is red and 4 is blue) nearest in meaning to
// one of ours (where 1 is blue and 4 is red).
int ansiColour(int colour);

// The ANSI colour of the first 8 nearest to one of ours: the bright ones as
// their darker, dark grey as light grey so that it stays apart from black.
int ansi8Colour(int colour);

// The SGR parameters that set the foreground or background to a colour
// number, e.g. "31" or "48;2;170;85;0"; "" without colours.
std::string foregroundParameters(int colour, ColourDepth depth);
std::string backgroundParameters(int colour, ColourDepth depth);

}  // namespace pelmorin
