#include "time/clock_panel.h"

#include <array>

#include "platform/numbers.h"

namespace pelmorin {
namespace {

constexpr std::array<const char*, 12> monthNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr int panelColour = 15;
}  // namespace

PanelTime panelTime(float clockSeconds) {
  const auto totalMinutes = static_cast<float>(Real(clockSeconds) / 60);
  const auto totalHours = static_cast<float>(Real(totalMinutes) / 60);
  PanelTime shown;
  shown.hours = static_cast<float>(floorToWhole(totalHours));
  shown.minutes = static_cast<float>(floorToWhole(totalMinutes - floorToWhole(totalHours) * 60));
  shown.seconds = static_cast<float>(floorToWhole(clockSeconds - floorToWhole(totalMinutes) * 60));
  return shown;
}

void drawClockPanel(Screen& screen, ChartIo& io) {
  const float clockSeconds = io.readClockSeconds();
  const std::string panelDateText = io.readDateText();
  const PanelTime shown = panelTime(clockSeconds);

  screen.setTextColour(panelColour);
  screen.locateCursor(2, 67);
  screen.printText(zeroPadded(shown.hours, 2));
  screen.printText(" hrs");
  screen.locateCursor(3, 67);
  screen.printText(zeroPadded(shown.minutes, 2));
  screen.printText(" min");
  screen.locateCursor(4, 67);
  screen.printText(zeroPadded(shown.seconds, 2));
  screen.printText(" sec");

  const std::string panelMonthText = leftText(panelDateText, 2);
  const std::string panelMonthDayText = leftText(panelDateText, 5);
  const std::string panelDayText = rightText(panelMonthDayText, 2);
  const std::string panelYearText = rightText(panelDateText, 4);

  screen.locateCursor(23, 58);
  screen.printText(panelDayText);
  screen.locateCursor(23, 61);
  const float panelMonthNumber = parseNumber(panelMonthText);
  for (int month = 1; month <= 12; ++month) {
    if (panelMonthNumber == month) screen.printText(monthNames[month - 1]);
  }
  screen.locateCursor(23, 65);
  screen.printText(panelYearText);
}

}  // namespace pelmorin
