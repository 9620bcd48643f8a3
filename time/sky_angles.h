// The sky angles that place everything on the strip, from the clock and the
// date read once at start-up.
#pragma once

#include "app/chart_state.h"
#include "platform/chart_io.h"

namespace pelmorin {

// Reads the clock once and the date once and sets the date fields, sunAngle,
// edgeAngle and cellOffset.
void computeStartAngles(ChartState& state, ChartIo& io);

// yearNumber, daysInYear and daysBeforeMonth from yearText and monthNumber.
void lookUpCalendar(ChartState& state);

// localAngle, the angle under the meridian mark, from edgeAngle.
void computeLocalAngle(ChartState& state);

}  // namespace pelmorin
