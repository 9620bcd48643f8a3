/*
 * Builds the table of stars and marker lines at compile time and hands out a reference to it. The
 * small helpers make single figures, these fill one array for each cell that has any, and the
 * table's spans point into those arrays without copying them. The arrays therefore stand before
 * the table and live as long as the program. A cell without figures has an empty span, which a
 * loop simply passes over.
 */
#include "sky/star_catalogue.h"

namespace pelmorin {
namespace {

// The ring count is set beside the rings and must match them: starRings() shows only that many,
// and the unused places stay zero.
constexpr SkyFigure star(int angle, int height, StarRing a) {
  return {FigureKind::star, angle, height, {a, {}, {}}, 1};
}
constexpr SkyFigure star(int angle, int height, StarRing a, StarRing b) {
  return {FigureKind::star, angle, height, {a, b, {}}, 2};
}
constexpr SkyFigure star(int angle, int height, StarRing a, StarRing b, StarRing c) {
  return {FigureKind::star, angle, height, {a, b, c}, 3};
}
// The rows are screen rows and are drawn as they stand, unlike a star's height, which is scaled
// and measured from the centre row. Height and ring count keep their zero defaults.
constexpr SkyFigure markerLine(int angle, int topRow, int bottomRow, int colour) {
  SkyFigure figure{FigureKind::markerLine, angle};
  figure.topRow = topRow;
  figure.bottomRow = bottomRow;
  figure.lineColour = colour;
  return figure;
}

//                           angle height  rings (radius, colour)
constexpr SkyFigure cell20[] = {star(29, 9, {1, 7})};
// Height 11 comes to 100 - 11 * 5/3 = 81.67 and shows on row 82.
constexpr SkyFigure cell30[] = {star(33, 11, {1, 15})};
constexpr SkyFigure cell40[] = {star(44, 10, {1, 7})};
// clang-format off
constexpr SkyFigure cell70[] = {star(79, -32, {1, 15}, {2, 14}),
                                star(79, 23, {1, 13}, {2, 9}),
                                star(70, -6, {1, 13}, {2, 14})};
// clang-format on
constexpr SkyFigure cell80[] = {star(83, -24, {1, 15}), star(84, -25, {1, 15}),
                                star(85, -26, {1, 15}), star(89, -20, {1, 15}, {2, 14}, {3, 12})};
// A marker line belongs to the cell that starts at its angle, so it enters at the left end, at x =
// 4, when the edge reaches 90.
constexpr SkyFigure cell90[] = {markerLine(90, 84, 110, 13)};
// A negative height goes downwards: 100 + 39 * 5/3 = 165. Rings are listed from the inside out and
// drawn in that order, which settles the pixels they share.
constexpr SkyFigure cell100[] = {star(102, -39, {1, 15}, {2, 7}, {3, 14})};
constexpr SkyFigure cell110[] = {star(116, -18, {1, 15}, {2, 1})};
constexpr SkyFigure cell140[] = {star(143, -22, {1, 15})};
// clang-format off
constexpr SkyFigure cell150[] = {star(152, 1, {1, 1}, {2, 15}),
                                 star(155, 10, {1, 7})};
// clang-format on
constexpr SkyFigure cell160[] = {star(169, 16, {1, 7})};
constexpr SkyFigure cell170[] = {star(178, 14, {1, 7})};
// clang-format off
constexpr SkyFigure cell180[] = {markerLine(180, 87, 96, 13),
                                 markerLine(180, 98, 102, 13),
                                 markerLine(180, 104, 110, 13)};
// clang-format on
constexpr SkyFigure cell200[] = {star(202, -2, {1, 15}, {2, 1})};
constexpr SkyFigure cell210[] = {star(214, 33, {1, 15}, {2, 12})};
constexpr SkyFigure cell240[] = {star(247, -3, {1, 14}, {2, 12})};
constexpr SkyFigure cell270[] = {markerLine(270, 84, 110, 13)};
constexpr SkyFigure cell280[] = {star(280, 61, {1, 15}, {2, 14})};
constexpr SkyFigure cell290[] = {star(298, 29, {1, 1}, {2, 15})};
constexpr SkyFigure cell310[] = {star(311, 65, {1, 1}, {2, 7})};
// clang-format off
constexpr SkyFigure cell340[] = {star(344, -23, {1, 13}, {2, 7}),
                                 star(350, 7, {1, 7})};
// clang-format on
constexpr SkyFigure cell350[] = {star(356, 8, {1, 7})};
// clang-format off
constexpr SkyFigure cell360[] = {markerLine(0, 79, 82, 13),
                                 markerLine(0, 92, 110, 13),
                                 markerLine(0, 120, 127, 13),
                                 star(0, 8, {1, 7})};
// clang-format on

// clang-format off
constexpr std::array<StarCell, 36> catalogue = {{
    {10, {}},        {20, cell20},    {30, cell30},    {40, cell40},
    {50, {}},        {60, {}},        {70, cell70},    {80, cell80},
    {90, cell90},    {100, cell100},  {110, cell110},  {120, {}},
    {130, {}},       {140, cell140},  {150, cell150},  {160, cell160},
    {170, cell170},  {180, cell180},  {190, {}},       {200, cell200},
    {210, cell210},  {220, {}},       {230, {}},       {240, cell240},
    {250, {}},       {260, {}},       {270, cell270},  {280, cell280},
    {290, cell290},  {300, {}},       {310, cell310},  {320, {}},
    {330, {}},       {340, cell340},  {350, cell350},  {360, cell360},
}};
// clang-format on

}  // namespace

// The reference and the spans behind it stay valid for the whole run. The cell with angle 10 * (i
// + 1) is at index i.
const std::array<StarCell, 36>& starCatalogue() { return catalogue; }

}  // namespace pelmorin
