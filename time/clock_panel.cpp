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

namespace {

// A text made from a value, made again only when the value changes.
struct MadeText {
  template <typename Make>
  const std::string& of(float value, Make&& make) {
    if (!made || !(value == madeFrom)) {
      text = make(value);
      madeFrom = value;
      made = true;
    }
    return text;
  }
  bool made = false;
  float madeFrom = 0;
  std::string text;
};

// The date's three pieces, cut again only when the date text changes.
struct DatePieces {
  void update(const std::string& dateText) {
    if (made && dateText == madeFrom) return;
    madeFrom = dateText;
    made = true;
    const std::string monthDay = leftText(dateText, 5);
    day = rightText(monthDay, 2);
    year = rightText(dateText, 4);
    monthName = nullptr;
    const float monthNumber = parseNumber(leftText(dateText, 2));
    for (int month = 1; month <= 12; ++month)
      if (monthNumber == month) monthName = monthNames[month - 1];
  }
  bool made = false;
  std::string madeFrom;
  std::string day, year;
  const char* monthName = nullptr;  // none for a month number out of range
};

// The panel's texts change once a second and once a day, but are drawn in
// every frame: they are kept from frame to frame, one set for each thread.
struct PanelTexts {
  MadeText hours, minutes, seconds;
  DatePieces date;
};

std::string twoDigits(float value) { return zeroPadded(value, 2); }

}  // namespace

void drawClockPanel(Screen& screen, ChartIo& io) {
  thread_local PanelTexts texts;
  const float clockSeconds = io.readClockSeconds();
  texts.date.update(io.readDateText());
  const PanelTime shown = panelTime(clockSeconds);

  screen.setTextColour(panelColour);
  screen.locateCursor(2, 67);
  screen.printText(texts.hours.of(shown.hours, twoDigits));
  screen.printText(" hrs");
  screen.locateCursor(3, 67);
  screen.printText(texts.minutes.of(shown.minutes, twoDigits));
  screen.printText(" min");
  screen.locateCursor(4, 67);
  screen.printText(texts.seconds.of(shown.seconds, twoDigits));
  screen.printText(" sec");

  screen.locateCursor(23, 58);
  screen.printText(texts.date.day);
  screen.locateCursor(23, 61);
  if (texts.date.monthName != nullptr) screen.printText(texts.date.monthName);
  screen.locateCursor(23, 65);
  screen.printText(texts.date.year);
}

}  // namespace pelmorin
