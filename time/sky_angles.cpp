#include "time/sky_angles.h"

#include <array>

#include "platform/numbers.h"

namespace pelmorin {
namespace {

// Days of the year before the first of each month. Every year divisible by
// four is a leap year here, centuries included: the chart has always counted
// so, and one day in 2100 moves the sun by under a degree.
constexpr std::array<float, 12> daysBeforeCommon = {0,   31,  59,  90,  120, 151,
                                                    181, 212, 243, 273, 304, 334};
constexpr std::array<float, 12> daysBeforeLeap = {0,   31,  60,  91,  121, 152,
                                                  182, 213, 244, 274, 305, 335};

}  // namespace

void lookUpCalendar(ChartState& s) {
  s.yearNumber = parseNumber(s.yearText);
  const Real quarter = Real(s.yearNumber) / 4;
  const bool leap = quarter - floorToWhole(quarter) == 0;
  s.daysInYear = leap ? 366 : 365;
  const auto& column = leap ? daysBeforeLeap : daysBeforeCommon;
  for (int month = 1; month <= 12; ++month) {
    if (s.monthNumber == month) s.daysBeforeMonth = column[month - 1];
  }
}

void computeStartAngles(ChartState& s, ChartIo& io) {
  s.clockDegrees = static_cast<float>(Real(io.readClockSeconds()) / 240);

  const std::string date = io.readDateText();
  s.yearText = rightText(date, 4);
  s.monthDayText = leftText(date, 5);
  s.monthText = leftText(s.monthDayText, 2);
  s.dayText = rightText(s.monthDayText, 2);
  s.monthNumber = parseNumber(s.monthText);
  s.dayNumber = parseNumber(s.dayText);

  lookUpCalendar(s);

  // 3759.84 is 10.444 days of 360 degrees: the angle passes 360 on 21 December.
  s.dayOfYearAngle = static_cast<float>(
      ((Real(s.dayNumber) + s.daysBeforeMonth) * 360 + Real(3759.84f)) / s.daysInYear);
  s.sunAngle = static_cast<float>(floorToWhole(s.dayOfYearAngle) - 90);

  // At noon the sun's angle stands under the meridian mark, 40 degrees in.
  s.edgeAngle = static_cast<float>(floorToWhole(s.clockDegrees) - 180 + Real(s.sunAngle) + 40);
  if (s.edgeAngle <= 0) s.edgeAngle = static_cast<float>(Real(s.edgeAngle) + 360);
  if (s.edgeAngle > 360) s.edgeAngle = static_cast<float>(Real(s.edgeAngle) - 360);

  s.cellOffset = static_cast<float>(Real(s.edgeAngle) - floorToWhole(Real(s.edgeAngle) / 10) * 10);
}

void computeLocalAngle(ChartState& s) {
  s.localAngle = static_cast<float>(Real(s.edgeAngle) - 40);
  if (s.localAngle <= 0) s.localAngle = static_cast<float>(Real(s.localAngle) + 360);
}

}  // namespace pelmorin
