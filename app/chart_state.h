// The chart's whole state: one record of single-precision fields, written by
// the start-up computation and the frame loop and read by the drawing.
#pragma once

#include <string>

namespace pelmorin {

struct ChartState {
  // Frame counters.
  float pixelStep = 0;   // 0-79, the frame within an 80-frame cycle
  float pixelPhase = 0;  // pixelStep mod 8
  float piApprox = 0;    // 3.1416 once started: the only pi the chart uses

  // Sky angles, whole degrees.
  float edgeAngle = 0;   // at the strip's left end, 1-360
  float cellOffset = 0;  // edgeAngle mod 10 at start-up, never updated
  float sunAngle = 0;    // -79 to 280, never wrapped
  float localAngle = 0;  // under the meridian mark, 1-360

  float clockDegrees = 0;
  float dayOfYearAngle = 0;

  // The date as read once at start-up.
  std::string yearText;
  std::string monthDayText;
  std::string monthText;
  std::string dayText;
  float monthNumber = 0;
  float dayNumber = 0;
  float yearNumber = 0;
  float daysBeforeMonth = 0;
  float daysInYear = 0;
};

}  // namespace pelmorin
